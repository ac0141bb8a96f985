// The global operator new and delete, replaced for one test executable, so
// that it can make any allocation fail. Every form of new allocates through
// AllocateForTest, which the executable defines: it gives the memory, or
// nullptr for an allocation that is to fail (the throwing forms then throw
// std::bad_alloc). Every form of delete frees with std::free.
//
// Include it in one source file of the executable only: it defines the
// operators, which the program may hold once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tolvane::testsupport {

// Defined by the executable that includes this header.
void* AllocateForTest(std::size_t size, std::size_t alignment) noexcept;

// The memory itself: malloc, or aligned_alloc past the default alignment.
inline void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
    if (size == 0) size = 1;
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return std::malloc(size);
    // aligned_alloc takes only a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = AllocateForTest(size, alignment)) return p;
    throw std::bad_alloc();
}

inline std::size_t Align(std::align_val_t alignment) {
    return static_cast<std::size_t>(alignment);
}

}  // namespace tolvane::testsupport

void* operator new(std::size_t size) {
    return tolvane::testsupport::AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return tolvane::testsupport::AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tolvane::testsupport::AllocateForTest(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tolvane::testsupport::AllocateForTest(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return tolvane::testsupport::AllocateOrThrow(size, tolvane::testsupport::Align(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return tolvane::testsupport::AllocateOrThrow(size, tolvane::testsupport::Align(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tolvane::testsupport::AllocateForTest(size, tolvane::testsupport::Align(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tolvane::testsupport::AllocateForTest(size, tolvane::testsupport::Align(alignment));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
