// Buffered output streams: the object file, listing, symbol file and the
// console, each written through a fixed buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "vorn.h"

namespace vorn {

// Closes the handle without flushing: characters still in the buffer are dropped and a reused file
// keeps its old length, so close() has to run first for a complete file.
Stream::~Stream() {
    if (file_ && owned_) std::fclose(file_);
}

bool Stream::create(const std::string& path, bool binary) {
    // Buffered characters still belong to the previous file, so they go out before the fields
    // below are reset.
    close();
    // An existing regular file is written over in place and cut to its new
    // length at close: the same file as truncated at opening, without
    // freeing its pages and allocating them again.
    file_ = nullptr;
    reused_ = false;
    size_ = 0;
    // Only a regular file is opened for reading too (opening a device can
    // act on it).
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (std::FILE* f = std::fopen(path.c_str(), binary ? "r+b" : "r+")) {
            // The path may name something else by the time it is opened, so the open handle itself
            // is checked again.
            if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
                file_ = f;
                reused_ = true;
            } else {
                std::fclose(f);
            }
        }
    }
    if (!file_) file_ = std::fopen(path.c_str(), binary ? "wb" : "w");
    owned_ = true;
    check_ = true;
    name_ = path;
    len_ = 0;
    return file_ != nullptr;
}

// The handle stays the caller's: close() flushes it and lets go of it without fclose.
void Stream::attach(std::FILE* f, std::string name, bool check_errors) {
    if (file_ && owned_) close();
    file_ = f;
    owned_ = false;
    check_ = check_errors;
    name_ = std::move(name);
    len_ = 0;
}

void Stream::put_long(std::string_view s) {
    while (!s.empty()) {
        if (len_ == FLUSH_AT) flush();
        std::size_t k = std::min(s.size(), FLUSH_AT - len_);
        std::memcpy(buf_.get() + len_, s.data(), k);
        len_ += k;
        s.remove_prefix(k);
    }
}

void Stream::hex(std::uint32_t v, int width) { len_ += format_hex(room(16), v, width); }

void Stream::dec(long v) { put(std::to_string(v)); }

// Zeros go between the sign and the digits: -42 at width 5 has n = 2 and pad = 5 - 2 - 1 = 2,
// giving "-0042". A number wider than the width is written whole.
void Stream::dec0(long v, int width) {
    if (v >= 0 && width <= 20) {
        len_ += format_dec(room(20), static_cast<unsigned long>(v), width);
        return;
    }
    char tmp[24];
    int n = 0;
    // Negated as unsigned, since the lowest long has no positive counterpart.
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        tmp[sizeof tmp - 1 - n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) put('-');
    int pad = width - n - (v < 0 ? 1 : 0);
    if (pad > 0) fill('0', static_cast<std::size_t>(pad));
    put(std::string_view(tmp + sizeof tmp - n, static_cast<std::size_t>(n)));
}

void Stream::rjust(std::string_view s, int width) {
    if (static_cast<int>(s.size()) < width) fill(' ', static_cast<std::size_t>(width) - s.size());
    put(s);
}

void Stream::ljust(std::string_view s, int width) {
    put(s);
    if (static_cast<int>(s.size()) < width) fill(' ', static_cast<std::size_t>(width) - s.size());
}

void Stream::fill(char c, std::size_t n) {
    while (n > 0) {
        if (len_ == FLUSH_AT) flush();
        std::size_t k = std::min(n, FLUSH_AT - len_);
        std::memset(buf_.get() + len_, c, k);
        len_ += k;
        n -= k;
    }
}

// Flushing first puts every earlier character in the file, where offset can reach it. The position
// then returns to size_, which is not changed, so s must lie within what is already written.
void Stream::overwrite(long offset, std::string_view s) {
    flush();
    if (!file_) return;
    bool ok = std::fseek(file_, offset, SEEK_SET) == 0 && std::fwrite(s.data(), 1, s.size(), file_) == s.size() &&
              std::fseek(file_, size_, SEEK_SET) == 0;
    if (!ok && check_) {
        check_ = false;
        fatal("Unable to write file ", name_);
    }
}

void Stream::flush() {
    // With no file open the buffered characters are discarded, so the buffer can still be filled
    // again.
    if (!file_) {
        len_ = 0;
        return;
    }
    bool ok = len_ == 0 || std::fwrite(buf_.get(), 1, len_, file_) == len_;
    size_ += static_cast<long>(len_);
    len_ = 0;
    if (ok) ok = std::fflush(file_) == 0 || !owned_;
    if (!ok && check_) {
        check_ = false;  // report once; the run ends here
        fatal("Unable to write file ", name_);
    }
}

void Stream::close() {
    if (!file_) return;
    flush();
    if (owned_) {
        std::FILE* f = file_;
        // Cleared before fatal() can throw, so a second close() or the destructor does not close
        // the handle twice.
        file_ = nullptr;
        // A reused file may be longer than the new output: 900 old bytes under 600 new ones are
        // cut to 600.
        bool cut = !reused_ || ftruncate(fileno(f), size_) == 0;
        if ((std::fclose(f) != 0 || !cut) && check_) {
            check_ = false;
            fatal("Unable to write file ", name_);
        }
    }
    file_ = nullptr;
}

}  // namespace vorn
