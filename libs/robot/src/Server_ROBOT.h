#pragma once
// The remote-library server of one plug-in instance: an XML-RPC server that speaks the remote
// keyword protocol (get_keyword_names, run_keyword, get_keyword_documentation,
// get_keyword_arguments) over HTTP on 127.0.0.1, and lists its methods and their help texts
// (system.listMethods, system.methodHelp).
//
// It has no thread: connections are accepted and requests answered only inside process(), on
// the owner's thread, which is also where every keyword runs. Construction, keyword
// declaration, start, process and destruction all happen on that one thread.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace zt::robot {

namespace detail {
struct name_tag;
template <class Tag>
class keyword_builder;
}  // namespace detail

class server {
public:
    static constexpr const char* kAddress = "127.0.0.1";
    // Room for a burst of clients while reconnecting ones hold places.
    static constexpr int kBacklog = 64;

    // Registers the protocol's methods; opens no socket.
    server();
    ~server();  // closes every socket
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    // The library introduction answered for "__intro__".
    void set_documentation(std::string text);

    // Listens on 127.0.0.1:port (0: a free port, see port()). Throws start_error (a
    // std::runtime_error) when the socket cannot be bound; the server then serves nothing.
    void start(int port);
    bool listening() const;
    // The port listened on, or the one the library's "__init__" example names before start.
    int port() const;

    // Accepts connections and answers complete requests for at most `timeout`, waiting for
    // network activity only while a request is under way and only briefly (2 ms a call at most).
    // A slow, idle or reconnecting client never holds the caller past it.
    void process(std::chrono::milliseconds timeout);

    // The first stage of a keyword declaration (KeywordBuilder_ROBOT.h). It refers to this
    // server and must not outlive it. Declaring a name twice throws.
    detail::keyword_builder<detail::name_tag> make_keyword();

    // Answers one XML-RPC call text exactly as a request body received over HTTP is answered.
    std::string answer(std::string_view callXml);

    class implementation;

private:
    std::unique_ptr<implementation> m_pImpl;
};

}  // namespace zt::robot
