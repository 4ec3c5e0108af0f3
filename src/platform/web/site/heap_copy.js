// Bytes handed to the program: copied into its memory for the length of one call of its exports.
'use strict';

globalThis.JewelwellHeap = {
  // What use(ptr) answers, with bytes at ptr in the program's memory until it returns.
  withBytes(Module, bytes, use) {
    const ptr = Module._malloc(Math.max(1, bytes.length));
    if (!ptr) throw new Error('the page has no memory left for it');
    try {
      Module.HEAPU8.set(bytes, ptr);
      return use(ptr);
    } finally {
      Module._free(ptr);
    }
  },
};
