// A dropped PNG made into a background picture by the same conversion as jewelwell-pic import,
// within a fixed memory budget whatever its size: the file is read a slice at a time, the
// browser inflates its image data as it comes (DecompressionStream), and the program turns each
// row into RGBA and scales it onto the screen as it comes (pic/inflated_png.h), so that no more
// than a couple of rows are ever held (the whole image only for an interlaced one, within the
// tool's own limit).
'use strict';

(() => {
  const Signature = [137, 80, 78, 71, 13, 10, 26, 10];
  const SliceBytes = 1 << 20;

  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes, crc = 0xffffffff) => {
    for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return crc;
  };

  class Refusal extends Error {}

  // The file's chunks in order, each as {type, length, at}, with the data of the small ones;
  // every chunk's CRC is checked as libpng checks it (a damaged ancillary chunk is skipped).
  async function* chunks(file, name) {
    const read = async (at, length) => new Uint8Array(await file.slice(at, at + length).arrayBuffer());
    const head = await read(0, 8);
    if (head.length < 8 || Signature.some((b, i) => head[i] !== b)) {
      throw new Refusal(name + ': not a PNG file');
    }
    let at = 8;
    for (;;) {
      const top = await read(at, 8);
      if (top.length < 8) throw new Refusal(name + ': truncated PNG file');
      const length = new DataView(top.buffer).getUint32(0);
      const type = String.fromCharCode(...top.subarray(4, 8));
      if (at + 12 + length > file.size) throw new Refusal(name + ': truncated PNG file');
      yield {type, length, at: at + 8, read, crcOf: top.subarray(4, 8)};
      at += 12 + length;
      if (type === 'IEND') return;
    }
  }

  // The chunk's data, slice by slice, its CRC checked at the end.
  async function* slices(chunk, name) {
    let crc = crc32(chunk.crcOf);
    for (let done = 0; done < chunk.length; done += SliceBytes) {
      const part = await chunk.read(chunk.at + done, Math.min(SliceBytes, chunk.length - done));
      crc = crc32(part, crc);
      yield part;
    }
    const stored = new DataView((await chunk.read(chunk.at + chunk.length, 4)).buffer).getUint32(0);
    if (((crc ^ 0xffffffff) >>> 0) !== stored) {
      const critical = chunk.type.charCodeAt(0) < 97;
      if (critical) throw new Refusal(name + ': unreadable PNG file (' + chunk.type + ': CRC error)');
    }
  }

  const whole = async (chunk, name) => {
    const parts = [];
    for await (const part of slices(chunk, name)) parts.push(part);
    const out = new Uint8Array(chunk.length);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  };

  // Calls the program's export with bytes copied into its memory.
  const withBytes = (Module, bytes, call) => JewelwellHeap.withBytes(Module, bytes, call);
  const check = (Module, problem) => {
    if (problem) throw new Refusal(Module.UTF8ToString(problem));
  };

  // The bytes of the picture; throws an Error whose message says why the file cannot be
  // used (with its size and the limit when it is too large).
  async function pictureFromPng(Module, file) {
    const name = file.name;
    let header = null, palette = new Uint8Array(0), transparency = new Uint8Array(0);
    let inflating = null, writer = null, ended = false;
    const begin = () => {
      // The palette, the transparency and the name (NUL-ended) in one block; ccall is of no
      // use while the program waits (it takes the call for the start of a wait).
      const text = new TextEncoder().encode(name);
      const bytes = new Uint8Array(palette.length + transparency.length + text.length + 1);
      bytes.set(palette, 0);
      bytes.set(transparency, palette.length);
      bytes.set(text, palette.length + transparency.length);
      withBytes(Module, bytes, (ptr) => check(Module, Module._jw_web_png_begin(
          header.width, header.height, header.depth, header.type, header.compression,
          header.filter, header.interlace, ptr, palette.length, transparency.length,
          ptr + palette.length + transparency.length)));
      const stream = new DecompressionStream('deflate');
      writer = stream.writable.getWriter();
      const reader = stream.readable.getReader();
      inflating = (async () => {
        for (;;) {
          let next;
          try {
            next = await reader.read();
          } catch (e) {
            throw new Refusal(name + ': unreadable PNG file (its image data is damaged)');
          }
          if (next.done) return;
          withBytes(Module, next.value, (ptr) => check(Module, Module._jw_web_png_feed(ptr, next.value.length)));
        }
      })();
      inflating.catch(() => {});  // answered below
    };
    try {
      for await (const chunk of chunks(file, name)) {
        if (!header && chunk.type !== 'IHDR') throw new Refusal(name + ': unreadable PNG file (Missing IHDR before ' + chunk.type + ')');
        if (chunk.type === 'IHDR') {
          const d = await whole(chunk, name);
          if (d.length !== 13) throw new Refusal(name + ': unreadable PNG file (IHDR: invalid)');
          const v = new DataView(d.buffer);
          header = {width: v.getUint32(0), height: v.getUint32(4), depth: d[8], type: d[9],
                    compression: d[10], filter: d[11], interlace: d[12]};
        } else if (chunk.type === 'PLTE' && !writer) {
          palette = await whole(chunk, name);
        } else if (chunk.type === 'tRNS' && !writer) {
          transparency = await whole(chunk, name);
        } else if (chunk.type === 'IDAT') {
          if (!writer) begin();
          for await (const part of slices(chunk, name)) await writer.write(part);
        } else if (chunk.type === 'IEND') {
          ended = true;
        } else {
          await whole(chunk, name);  // its CRC only
        }
      }
      if (!writer) throw new Refusal(name + ': unreadable PNG file (no image data)');
      if (!ended) throw new Refusal(name + ': truncated PNG file');
      await writer.close().catch(() => {});
      await inflating;
      check(Module, Module._jw_web_png_end());
      const out = Module._jw_web_png_picture();
      return Module.HEAPU8.slice(out, out + Module._jw_web_picture_bytes());
    } catch (e) {
      if (writer) writer.abort().catch(() => {});
      if (inflating) await inflating.catch(() => {});
      Module._jw_web_png_end();
      throw e instanceof Refusal ? e : new Refusal(name + ': ' + (e && e.message || e));
    }
  }

  globalThis.JewelwellPng = {pictureFromPng};
})();
