/*
 * Forwards the public calls to the implementation object, which owns the keyword table and the
 * acceptor.
 */
#include "Server_ROBOT.h"

#include "KeywordBuilder_ROBOT.h"
#include "ServerImplementation_ROBOT.h"

namespace zt::robot {

server::server() : m_pImpl(std::make_unique<implementation>()) {}

server::~server() = default;

void server::set_documentation(std::string text) { m_pImpl->documentation = std::move(text); }

void server::start(int port) {
    // Port 0 is replaced by the port the acceptor reports after listening. If listen throws, the
    // requested port stays stored.
    m_pImpl->port = port;
    m_pImpl->acceptor.listen(kAddress, port, kBacklog);
    m_pImpl->port = m_pImpl->acceptor.port();
}

bool server::listening() const { return m_pImpl->acceptor.listening(); }

int server::port() const { return m_pImpl->port; }

void server::process(std::chrono::milliseconds timeout) { m_pImpl->acceptor.process(timeout); }

detail::keyword_builder<detail::name_tag> server::make_keyword() {
    // The builder's callback holds a plain pointer, which does not keep the implementation alive.
    implementation* impl = m_pImpl.get();
    return detail::keyword_builder<detail::name_tag>(
        [impl](std::string name, detail::keyword k) { impl->add_keyword(std::move(name), std::move(k)); });
}

std::string server::answer(std::string_view callXml) { return m_pImpl->handle_call(callXml); }

}  // namespace zt::robot
