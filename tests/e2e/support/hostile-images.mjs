// Images whose few bytes declare canvases no thumbnail is worth decoding: a GIF screen of
// 65535 x 65535, PNG and JPEG headers of billions of pixels, animations of many large
// frames. What follows the header is a token; a decoder that trusted the header would
// allocate for it all the same.

import { deflateSync } from 'node:zlib';

import { chunk } from './library.mjs';

const le16 = (value) => Buffer.from([value & 0xff, (value >> 8) & 0xff]);
const le24 = (value) => Buffer.from([value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff]);
const le32 = (value) => { const bytes = Buffer.alloc(4); bytes.writeUInt32LE(value); return bytes; };
const be16 = (value) => Buffer.from([(value >> 8) & 0xff, value & 0xff]);

function gifFrame(left, top, width, height) {
  return Buffer.concat([Buffer.from([0x2c]), le16(left), le16(top), le16(width), le16(height),
    Buffer.from([0x00, 0x02, 0x02, 0x4c, 0x01, 0x00])]);
}

export function gifDeclaring(width, height) {
  return Buffer.concat([Buffer.from('GIF89a'), le16(width), le16(height), Buffer.from([0, 0, 0]),
    gifFrame(0, 0, width, height), Buffer.from([0x3b])]);
}

// A small screen and many frames of frameWidth x frameHeight, each disposed to the previous one.
export function gifAnimation(screen, frameWidth, frameHeight, frames) {
  const frame = Buffer.concat([Buffer.from([0x21, 0xf9, 0x04, 0x0c, 0x01, 0x00, 0x00, 0x00]),
    gifFrame(0, 0, frameWidth, frameHeight)]);
  return Buffer.concat([Buffer.from('GIF89a'), le16(screen), le16(screen), Buffer.from([0, 0, 0]),
    ...Array.from({ length: frames }, () => frame), Buffer.from([0x3b])]);
}

export function pngDeclaring(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.alloc(64 * 1024))), chunk('IEND', Buffer.alloc(0))]);
}

export function jpegDeclaring(width, height, progressive = false) {
  return Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, progressive ? 0xc2 : 0xc0]), be16(17), Buffer.from([8]),
    be16(height), be16(width), Buffer.from([3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]), Buffer.from([0xff, 0xd9])]);
}

export function webpAnimation(width, height, frames) {
  const frame = Buffer.concat([Buffer.from('ANMF'), le32(16), Buffer.alloc(6), le24(width - 1), le24(height - 1),
    Buffer.alloc(4)]);
  const chunks = Buffer.concat([Buffer.from('VP8X'), le32(10), Buffer.from([0x02, 0, 0, 0]), le24(width - 1),
    le24(height - 1), Buffer.from('ANIM'), le32(6), Buffer.alloc(6), ...Array.from({ length: frames }, () => frame)]);
  return Buffer.concat([Buffer.from('RIFF'), le32(chunks.length + 4), Buffer.from('WEBP'), chunks]);
}

// The probe's set, by file name.
export function hostileImages() {
  return {
    'screen.gif': gifDeclaring(65535, 65535),
    'frames.gif': gifAnimation(64, 9000, 9000, 2000),
    'huge.png': pngDeclaring(50000, 50000),
    'huge.jpg': jpegDeclaring(65500, 65500),
    'progressive.jpg': jpegDeclaring(10000, 9000, true),
    'frames.webp': webpAnimation(9000, 9000, 1000),
  };
}
