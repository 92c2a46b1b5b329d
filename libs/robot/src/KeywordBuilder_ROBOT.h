#pragma once
// The fluent declaration of a keyword: server.make_keyword().name(...).doc(...).bind(callable).
// Each stage is consumed by the call that makes the next one; bind registers the keyword.
// Declaration happens on the server's thread; the registered callables run there too.
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Keyword_ROBOT.h"
#include "ParameterConversion_ROBOT.h"

namespace zt::robot::detail {

struct name_tag {};
struct doc_tag {};
struct bind_tag {};

using registration = std::function<void(std::string, keyword)>;

template <class Tag>
struct keyword_build_data;

template <>
struct keyword_build_data<name_tag> {
    explicit keyword_build_data(registration r) : reg(std::move(r)) {
        if (!reg) throw std::runtime_error("Functor given to keyword_builder is empty!");
    }
    registration reg;
};

template <>
struct keyword_build_data<doc_tag> {
    registration reg;
    std::string name;
};

template <>
struct keyword_build_data<bind_tag> {
    registration reg;
    std::string name;
    std::string documentation;
    std::vector<std::string> argument_names;
};

// The type names of a signature's parameters, in order.
template <class Signature>
struct parameter_documentation;
template <class R, class... A>
struct parameter_documentation<R(A...)> {
    static std::vector<std::string> apply() { return {type_name<std::decay_t<A>>::value...}; }
};

// The raw callable of a typed one: arguments converted in parameter order (index 0 first; a
// failing conversion ends the call before the callable runs), the result converted back.
template <class Signature>
struct bind_parameters;
template <class R, class... A>
struct bind_parameters<R(A...)> {
    template <class F>
    static raw_callable impl(F f) {
        return [f = std::move(f)](argument_array& args) -> xmlrpc_c::value {
            return call(f, args, std::index_sequence_for<A...>{});
        };
    }

private:
    template <class F, size_t... I>
    static xmlrpc_c::value call(const F& f, argument_array& args, std::index_sequence<I...>) {
        // A braced list converts strictly left to right.
        std::tuple<std::decay_t<A>...> converted{xmlrpc_parameter::as<std::decay_t<A>>(args, I)...};
        if constexpr (std::is_void_v<R>) {
            std::apply(f, std::move(converted));
            return to_xmlrpc_value<void>::get();
        } else {
            return to_xmlrpc_value<std::decay_t<R>>::get(std::apply(f, std::move(converted)));
        }
    }
};

template <class F>
struct callable_signature : callable_signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct callable_signature<R (C::*)(A...) const> {
    using type = R(A...);
};
template <class C, class R, class... A>
struct callable_signature<R (C::*)(A...)> {
    using type = R(A...);
};
template <class R, class... A>
struct callable_signature<R (*)(A...)> {
    using type = R(A...);
};
template <class R, class... A>
struct callable_signature<std::function<R(A...)>> {
    using type = R(A...);
};

template <class Tag>
class keyword_builder;

template <>
class keyword_builder<bind_tag> {
public:
    explicit keyword_builder(keyword_build_data<bind_tag> data) : m_data(std::move(data)) {}

    // Registers the keyword; does nothing when this stage was already used.
    void bind_raw(std::vector<std::string> parameter_types, raw_callable callable) {
        if (!m_data.reg) return;
        keyword k{std::move(m_data.documentation), std::move(parameter_types), std::move(m_data.argument_names),
                  std::move(callable)};
        registration reg = std::move(m_data.reg);
        m_data.reg = nullptr;
        reg(std::move(m_data.name), std::move(k));
    }

    template <class F>
    void bind(F f) {
        using signature = typename callable_signature<std::decay_t<F>>::type;
        bind_raw(parameter_documentation<signature>::apply(), bind_parameters<signature>::impl(std::move(f)));
    }

private:
    keyword_build_data<bind_tag> m_data;
};

template <>
class keyword_builder<doc_tag> {
public:
    explicit keyword_builder(keyword_build_data<doc_tag> data) : m_data(std::move(data)) {}

    keyword_builder<bind_tag> doc(std::string documentation, std::initializer_list<std::string> argument_names = {}) {
        return keyword_builder<bind_tag>(keyword_build_data<bind_tag>{
            std::move(m_data.reg), std::move(m_data.name), std::move(documentation), argument_names});
    }

private:
    keyword_build_data<doc_tag> m_data;
};

template <>
class keyword_builder<name_tag> {
public:
    explicit keyword_builder(registration reg) : m_data(std::move(reg)) {}

    keyword_builder<doc_tag> name(std::string keyword_name) {
        if (keyword_name.empty()) throw std::runtime_error("Can not create keyword with empty name");
        return keyword_builder<doc_tag>(keyword_build_data<doc_tag>{std::move(m_data.reg), std::move(keyword_name)});
    }

private:
    keyword_build_data<name_tag> m_data;
};

}  // namespace zt::robot::detail
