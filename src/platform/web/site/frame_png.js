// The game's screen as a PNG: the frame the program shows now, and any frame it hands over.
'use strict';

globalThis.JewelwellFrame = {
  // The frame the program shows now as ImageData, or null before it has a screen.
  now(Module) {
    const v = Module.jwVideo;
    return v ? Module.jwImage(v.frame, v.palette) : null;
  },
  dataUrl(image) {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    c.getContext('2d').putImageData(image, 0, 0);
    return c.toDataURL('image/png');
  },
  base64(image) {
    return JewelwellFrame.dataUrl(image).split(',')[1];
  },
};
