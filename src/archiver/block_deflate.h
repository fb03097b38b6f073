// One block of a raw deflate stream that threads make in parallel: each block is
// deflated on its own, primed with up to the 32 KB of input before it as the
// dictionary, and ends with a sync flush (on a byte boundary, the stream open),
// the last block with the end of the stream. Concatenated in order, the blocks
// are one standard raw deflate stream of the whole input, which any inflater
// reads; the CRC of the whole is that of the blocks combined (crc32_combine).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <span>
#include <vector>

namespace archiver {

class BlockDeflater {
 public:
  // The most input before a block that its matches may reach back into.
  static constexpr std::size_t kDictionary = std::size_t{1} << 15;

  // A deflater for blocks whose dictionary and input together span at most
  // `reach` bytes: its window and tables are no larger than that needs (from
  // about 3 KB for a few hundred bytes up to zlib's default 256 KB), which keeps
  // the matches and blocks of the default. Throws std::bad_alloc when zlib has
  // no memory.
  BlockDeflater(int level, std::size_t reach);
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;
  ~BlockDeflater();

  // Whether blocks spanning `reach` bytes fit this deflater's window.
  bool fits(std::size_t reach) const { return reach <= reach_; }

  // Appends to `out` the deflated block of `data`, after `dictionary` (at most
  // kDictionary bytes, empty for the first block); `last` ends the stream. The
  // two together fit the deflater.
  // Returns the size of the block.
  std::size_t deflate(std::span<const unsigned char> dictionary, std::span<const unsigned char> data, bool last,
                      std::vector<unsigned char>& out);

 private:
  z_stream zs_{};
  std::size_t reach_;
};

}  // namespace archiver
