#pragma once
// A void() callable kept inside the wrapper itself, so that binding an item's hooks around every
// read and write of a tree never allocates. Callables that do not fit are refused when the code
// is compiled; copying from a wider wrapper is checked when it runs (std::length_error).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace zt {

// The interface of a held callable.
class function_base {
public:
    virtual ~function_base() = default;
    virtual void invoke() = 0;
    // The type of the callable held, not of its holder.
    virtual const std::type_info& target_type() const = 0;
};

template <class F>
class function_holder final : public function_base {
public:
    explicit function_holder(F f) : m_f(std::move(f)) {}
    function_holder(const function_holder&) = default;

    void invoke() override { m_f(); }
    const std::type_info& target_type() const override { return typeid(F); }

private:
    F m_f;
};

// An object derived from Base living in Size bytes aligned to Align, with the copy operation of
// its type. Empty when m_pClone is null.
template <class Base, std::size_t Size, std::size_t Align>
class stack_ptr {
    template <class, std::size_t, std::size_t>
    friend class stack_ptr;

public:
    // (source object, destination storage, capacity in bytes) -> bytes used, 0 when it does not fit.
    using clone_function = std::size_t (*)(const void* src, void* dst, std::size_t capacity);

    template <class H>
    static std::size_t placement_clone(const void* src, void* dst, std::size_t capacity)
    {
        if (capacity < sizeof(H) || reinterpret_cast<std::uintptr_t>(dst) % alignof(H) != 0)
            return 0;
        ::new (dst) H(*static_cast<const H*>(src));
        return sizeof(H);
    }

    stack_ptr() noexcept = default;
    stack_ptr(const stack_ptr& other) { copyFrom(other.m_pClone, other.m_aStorage); }
    // From a wrapper of another capacity: what does not fit here raises std::length_error.
    template <std::size_t OtherSize, std::size_t OtherAlign>
    explicit stack_ptr(const stack_ptr<Base, OtherSize, OtherAlign>& other)
    {
        copyFrom(other.m_pClone, other.m_aStorage);
    }
    stack_ptr& operator=(const stack_ptr& other)
    {
        if (this != &other) {
            reset();
            copyFrom(other.m_pClone, other.m_aStorage);
        }
        return *this;
    }
    ~stack_ptr() { reset(); }

    template <class H, class... Args>
    void emplace(Args&&... args)
    {
        static_assert(std::is_base_of_v<Base, H>);
        static_assert(sizeof(H) <= Size, "callable exceeds the wrapper's storage");
        static_assert(alignof(H) <= Align, "callable needs a stricter alignment than the wrapper's");
        reset();
        H* held = ::new (static_cast<void*>(m_aStorage)) H(std::forward<Args>(args)...);
        // get() relies on the Base sub-object sitting at the start of the held object.
        if (static_cast<Base*>(held) != reinterpret_cast<Base*>(m_aStorage)) {
            held->~H();
            throw std::logic_error("held object does not start with its interface");
        }
        m_pClone = &placement_clone<H>;
    }

    // Destroys the held object in place; nothing is freed.
    void reset() noexcept
    {
        if (m_pClone != nullptr) {
            get()->~Base();
            m_pClone = nullptr;
        }
    }

    bool empty() const noexcept { return m_pClone == nullptr; }
    Base* get() noexcept { return m_pClone ? std::launder(reinterpret_cast<Base*>(m_aStorage)) : nullptr; }
    const Base* get() const noexcept
    {
        return m_pClone ? std::launder(reinterpret_cast<const Base*>(m_aStorage)) : nullptr;
    }
    Base* operator->() noexcept { return get(); }
    const Base* operator->() const noexcept { return get(); }

private:
    void copyFrom(clone_function clone, const void* src)
    {
        if (clone == nullptr)
            return;
        if (clone(src, m_aStorage, Size) == 0)
            throw std::length_error("The object trying to be constructed exceeds internal storage size.");
        m_pClone = clone;
    }

    clone_function m_pClone = nullptr;
    alignas(Align) unsigned char m_aStorage[Size];
};

template <class Signature, std::size_t Capacity = 48>
class inplace_function;

template <class T>
inline constexpr bool is_inplace_function_v = false;
template <class Signature, std::size_t Capacity>
inline constexpr bool is_inplace_function_v<inplace_function<Signature, Capacity>> = true;

template <std::size_t Capacity>
class inplace_function<void(), Capacity> {
    template <class, std::size_t>
    friend class inplace_function;

public:
    static constexpr std::size_t kAlignment = 8;
    using storage_type = stack_ptr<function_base, Capacity, kAlignment>;

    inplace_function() noexcept = default;
    template <class F>
        requires(!is_inplace_function_v<std::decay_t<F>> && std::is_invocable_v<std::decay_t<F>&>)
    inplace_function(F&& f)  // NOLINT: implicit like std::function
    {
        m_ptr.template emplace<function_holder<std::decay_t<F>>>(std::forward<F>(f));
    }
    inplace_function(const inplace_function&) = default;
    template <std::size_t OtherCapacity>
        requires(OtherCapacity != Capacity)
    explicit inplace_function(const inplace_function<void(), OtherCapacity>& other) : m_ptr(other.m_ptr)
    {
    }
    inplace_function& operator=(const inplace_function&) = default;
    ~inplace_function() = default;

    void operator()()
    {
        if (m_ptr.empty())
            throw std::bad_function_call();
        m_ptr->invoke();
    }
    explicit operator bool() const noexcept { return !m_ptr.empty(); }
    const std::type_info& target_type() const noexcept
    {
        return m_ptr.empty() ? typeid(void) : m_ptr->target_type();
    }

private:
    storage_type m_ptr;
};

}  // namespace zt
