#include "archiver/block_deflate.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace archiver {

BlockDeflater::BlockDeflater(int level) {
  if (deflateInit2(&zs_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

BlockDeflater::~BlockDeflater() { deflateEnd(&zs_); }

std::span<const unsigned char> BlockDeflater::deflate(std::span<const unsigned char> dictionary,
                                                      std::span<const unsigned char> data, bool last) {
  deflateReset(&zs_);
  if (!dictionary.empty()) deflateSetDictionary(&zs_, dictionary.data(), static_cast<uInt>(dictionary.size()));
  // The bound holds a finished stream; a sync flush adds at most an empty stored
  // block, and the loop grows the buffer should it still run short.
  const std::size_t bound = deflateBound(&zs_, static_cast<uLong>(data.size())) + 16;
  if (out_size_ < bound) grow(bound, 0);
  zs_.next_in = const_cast<Bytef*>(data.data());
  zs_.avail_in = static_cast<uInt>(data.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t used = 0;
  for (;;) {
    zs_.next_out = out_.get() + used;
    zs_.avail_out = static_cast<uInt>(out_size_ - used);
    const int result = ::deflate(&zs_, flush);
    used = out_size_ - zs_.avail_out;
    if (result == Z_STREAM_ERROR) throw std::logic_error("deflate: inconsistent stream");
    if (zs_.avail_out != 0 && (!last || result == Z_STREAM_END)) break;
    grow(out_size_ * 2, used);
  }
  return {out_.get(), used};
}

void BlockDeflater::grow(std::size_t size, std::size_t used) {
  std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
  if (used > 0) std::memcpy(out.get(), out_.get(), used);
  out_ = std::move(out);
  out_size_ = size;
}

}  // namespace archiver
