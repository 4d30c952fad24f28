// scratch.cpp: the stages' shared scratch block.
#include "core/scratch.hpp"

#include <new>

namespace kelvara::detail {

namespace {

// Growth by an eighth more than asked, in steps of 64 KiB: a world that grows a little every
// step (the demonstration adds a box per step) lays its block out afresh now and then, not
// every step. Pages beyond what the stages write are never touched.
constexpr std::size_t kGrowthStep = 64 * 1024;

}  // namespace

ScratchBlock::~ScratchBlock() { ::operator delete (data_, std::align_val_t{kLine}); }

std::byte* ScratchBlock::fit(std::size_t bytes)
{
    if (bytes > capacity_) {
        ::operator delete (data_, std::align_val_t{kLine});
        data_ = nullptr;
        capacity_ = 0;
        const std::size_t wanted = (bytes + bytes / 8 + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
        data_ = static_cast<std::byte*>(::operator new (wanted, std::align_val_t{kLine}));
        capacity_ = wanted;
    }
    return data_;
}

}  // namespace kelvara::detail
