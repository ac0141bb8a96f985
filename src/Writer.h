// The buffer a build writes its statement into.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tolvane::detail {

// Writes a statement straight into its std::string through a pointer, so
// that a piece costs a compare and a memcpy or a store instead of a
// std::string::append call with its own capacity check and length update;
// a hot loop checks once with Room(n) and then writes at Cursor(). The
// string is grown a chunk at a time (resized, which zero-fills the chunk just
// before it is written over) and cut to what was written by Finish.
// A throw (bad_alloc from a growth, or a rendering error) leaves the string
// with what was written up to its last growth; a build discards it then.
class Writer {
  public:
    // Reserves `estimate` more bytes and writes after what `out` holds.
    Writer(std::string& out, std::size_t estimate) : out_(out) {
        out_.reserve(out_.size() + estimate);
        p_ = end_ = out_.data() + out_.size();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Makes room for n bytes of unchecked Put calls.
    void Room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
    }
    void Put(char c) noexcept { *p_++ = c; }
    [[gnu::always_inline]] void Put(std::string_view s) noexcept {
        CopySmall(p_, s.data(), s.size());
        p_ += s.size();
    }
    [[gnu::always_inline]] Writer& append(std::string_view s) {
        Room(s.size());
        Put(s);
        return *this;
    }
    Writer& append(const char* s, std::size_t n) { return append(std::string_view(s, n)); }
    Writer& append(std::size_t count, char c) {
        Room(count);
        if (count != 0) std::memset(p_, c, count);
        p_ += count;
        return *this;
    }
    void push_back(char c) {
        Room(1);
        Put(c);
    }
    // For a loop that writes through the pointer itself, after Room(n):
    // write at most n bytes from Cursor() on, then move the cursor past them.
    char* Cursor() noexcept { return p_; }
    // Where the next byte goes, counted from the start of the string.
    [[nodiscard]] std::size_t Offset() const noexcept {
        return static_cast<std::size_t>(p_ - out_.data());
    }
    void SetCursor(char* p) noexcept { p_ = p; }
    // Cuts the string to what was written; it keeps its capacity.
    void Finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }
    // Hands the string, cut to what was written, to another writer (a
    // statement written inside this one); Resume goes on after what that
    // one wrote.
    std::string& Pause() {
        Finish();
        return out_;
    }
    void Resume() noexcept { p_ = end_ = out_.data() + out_.size(); }

  private:
    void Grow(std::size_t n);

    // Most pieces of a statement are names and keywords of a few bytes: two
    // overlapping fixed-size copies write them without a call to memcpy.
    [[gnu::always_inline]] static void CopySmall(char* to, const char* from,
                                                 std::size_t n) noexcept {
        if (n >= 8) {
            if (n > 16) {
                std::memcpy(to, from, n);
                return;
            }
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n != 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }

    std::string& out_;
    char* p_;
    char* end_;
};

}  // namespace tolvane::detail
