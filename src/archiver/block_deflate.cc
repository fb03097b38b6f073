#include "archiver/block_deflate.h"

#include <new>
#include <stdexcept>

namespace archiver {

BlockDeflater::BlockDeflater(int level) {
  if (deflateInit2(&zs_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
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
