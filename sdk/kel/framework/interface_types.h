// The plain types that carry text, bytes and lists across the interfaces of
// the libraries. No C++ library type crosses them: a host built with another
// compiler or another C++ library than the framework's links the same
// functions and shares the same objects. These types are the SDK's own, two
// plain members each; none of them is exported, and what they do beyond
// holding their members is written inline here, so it is compiled into the
// code that uses them.
//
//   Kel_TextView   text handed in: a pointer and a size. Made from a C
//                  string or, in the caller's code, from any string class
//                  with data() and size() (a std::string among them).
//   Kel_Span<T>    a run of T held elsewhere: a pointer and a count, valid
//                  as long as whoever holds the items says.
//   Kel_Output<T>  where a callee writes a result of T (Kel_TextOut for
//                  text, Kel_BytesOut for bytes): a writer function of the
//                  caller's and its target. The callee calls it at most
//                  once per result with the whole result, so whatever the
//                  caller keeps the result in is filled by the caller's own
//                  code, with the caller's own library. Made from a pointer
//                  to any container with assign(first, last) (std::string,
//                  std::vector), from null (no output wanted), or from a
//                  writer function and its target.
#ifndef KEL_SDK_INTERFACE_TYPES_H
#define KEL_SDK_INTERFACE_TYPES_H

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

struct Kel_TextView {
    const char* data = "";
    std::size_t size = 0;

    constexpr Kel_TextView() = default;
    constexpr Kel_TextView(const char* text, std::size_t length) : data(text), size(length) {}
    // A null C string stands for empty text.
    Kel_TextView(const char* text) : data(text != nullptr ? text : ""), size(text != nullptr ? std::strlen(text) : 0) {}
    template <class S, class = std::enable_if_t<std::is_convertible_v<decltype(std::declval<const S&>().data()), const char*> &&
                                                std::is_convertible_v<decltype(std::declval<const S&>().size()), std::size_t>>>
    Kel_TextView(const S& text) : data(text.data()), size(text.size()) {}
};

template <class T>
struct Kel_Span {
    using value_type = std::remove_cv_t<T>;
    using iterator = T*;
    using const_iterator = T*;

    T* first = nullptr;
    std::size_t count = 0;

    constexpr Kel_Span() = default;
    constexpr Kel_Span(T* items, std::size_t n) : first(items), count(n) {}
    template <std::size_t N>
    constexpr Kel_Span(T (&items)[N]) : first(items), count(N) {}
    // Any contiguous container of the caller's (data() and size()); the
    // span is valid as long as the container holds the same items.
    template <class C, class = std::enable_if_t<std::is_convertible_v<decltype(std::declval<C&>().data()), T*>>>
    Kel_Span(C&& items) : first(items.data()), count(items.size()) {}

    T* data() const { return first; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* begin() const { return first; }
    T* end() const { return first + count; }
    T& operator[](std::size_t i) const { return first[i]; }
    T& front() const { return first[0]; }
    T& back() const { return first[count - 1]; }
};

template <class T>
struct Kel_Output {
    // Writes size items at data to target, in place of what it held.
    using Writer = void (*)(void* target, const T* data, std::size_t size);

    void* target = nullptr;
    Writer write = nullptr;

    constexpr Kel_Output() = default;
    constexpr Kel_Output(std::nullptr_t) {}
    constexpr Kel_Output(void* to, Writer writer) : target(to), write(writer) {}
    template <class C, class = decltype(std::declval<C&>().assign(std::declval<const T*>(), std::declval<const T*>()))>
    Kel_Output(C* container) : target(container), write(container != nullptr ? &Assign<C> : nullptr) {}

    // False when no output is wanted.
    explicit operator bool() const { return write != nullptr; }
    // Hands the result over; nothing when no output is wanted.
    void Set(const T* data, std::size_t size) const {
        if (write != nullptr) write(target, data, size);
    }
    // Text from a string of the callee's own (data() and size()).
    template <class S>
    void Set(const S& items) const {
        Set(items.data(), items.size());
    }

private:
    // Runs in the caller's code. It must not throw through the callee: a
    // container that cannot take the result ends the program, as running
    // out of memory does where there are no exceptions.
    template <class C>
    static void Assign(void* to, const T* data, std::size_t size) noexcept {
        static_cast<C*>(to)->assign(data, data + size);
    }
};

using Kel_TextOut = Kel_Output<char>;
using Kel_BytesOut = Kel_Output<unsigned char>;

#endif  // KEL_SDK_INTERFACE_TYPES_H
