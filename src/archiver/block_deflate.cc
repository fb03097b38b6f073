#include "archiver/block_deflate.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace archiver {

namespace {

// zlib's bounds: raw streams take windows of 2^9 to 2^15 bytes, and a match
// reaches back at most the window less its lookahead.
constexpr int kLeastWindowBits = 9;
constexpr std::size_t kLookahead = 262;
constexpr int kDefaultMemLevel = 8;

// The smallest window that keeps every match `reach` allows.
int window_bits(std::size_t reach) {
  int bits = kLeastWindowBits;
  while (bits < MAX_WBITS && (std::size_t{1} << bits) < reach + kLookahead) ++bits;
  return bits;
}

}  // namespace

BlockDeflater::BlockDeflater(int level, std::size_t reach) {
  const int bits = window_bits(reach);
  // Symbols buffered per block: 2^(memLevel + 6), here no fewer than the window
  // holds, so a small input is one block as with the default.
  const int mem_level = std::clamp(bits - 6, 1, kDefaultMemLevel);
  reach_ = bits == MAX_WBITS ? SIZE_MAX : (std::size_t{1} << bits) - kLookahead;
  if (deflateInit2(&zs_, level, Z_DEFLATED, -bits, mem_level, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

BlockDeflater::~BlockDeflater() { deflateEnd(&zs_); }

std::size_t BlockDeflater::deflate(std::span<const unsigned char> dictionary, std::span<const unsigned char> data,
                                   bool last, std::vector<unsigned char>& out) {
  deflateReset(&zs_);
  if (!dictionary.empty()) deflateSetDictionary(&zs_, dictionary.data(), static_cast<uInt>(dictionary.size()));
  // The bound holds a finished stream; a sync flush adds at most an empty stored
  // block, and the loop grows the buffer should it still run short.
  const std::size_t start = out.size();
  out.resize(start + deflateBound(&zs_, static_cast<uLong>(data.size())) + 16);
  zs_.next_in = const_cast<Bytef*>(data.data());
  zs_.avail_in = static_cast<uInt>(data.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t used = start;
  for (;;) {
    zs_.next_out = out.data() + used;
    zs_.avail_out = static_cast<uInt>(out.size() - used);
    const int result = ::deflate(&zs_, flush);
    used = out.size() - zs_.avail_out;
    if (result == Z_STREAM_ERROR) throw std::logic_error("deflate: inconsistent stream");
    if (zs_.avail_out != 0 && (!last || result == Z_STREAM_END)) break;
    out.resize(out.size() * 2);
  }
  out.resize(used);
  return used - start;
}

}  // namespace archiver
