// The CRC-32 of PNG chunks (and zip and gzip): the tests make PNG files with it. Node has no
// CRC-32 of its own before 20.15, and the tests run on Debian 12's node 18.
'use strict';

const Table = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

// The CRC-32 of bytes (a Buffer or Uint8Array), as an unsigned 32-bit number.
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = Table[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

module.exports = {crc32};
