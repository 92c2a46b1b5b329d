#pragma once

#include <cstddef>

// Codec of the FastLZ block format, levels 1 and 2.
//
// A block is a sequence of instructions; the top three bits of its first byte carry the level
// (0 for level 1, 1 for level 2). Level 1 reaches back 8,192 bytes; level 2 adds far matches up
// to 73,725 bytes back and unbounded match lengths. All functions are reentrant and hold no state.

// Level 1 below 65,536 input bytes, level 2 from there on. Returns the block size (0 for an empty
// input). `output` must hold fastlz_compress_bound(length) bytes.
int fastlz_compress(const void* input, int length, void* output);

// Compresses at `level` 1 or 2; any other level writes nothing and returns 0.
int fastlz_compress_level(int level, const void* input, int length, void* output);

// Decodes one block into at most `maxout` bytes. Returns the number of bytes produced, or 0 when
// the block is malformed (unknown level, an instruction cut short, a match reaching before the
// start of the output) or would produce more than `maxout` bytes. Never reads outside
// [input, input + length) nor writes outside [output, output + maxout).
int fastlz_decompress(const void* input, int length, void* output, int maxout);

// Room that compressing `length` bytes may need: 5 % over the input, never fewer than 66 bytes.
std::size_t fastlz_compress_bound(std::size_t length);
