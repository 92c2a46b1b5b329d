/*
 * Registers keywords that find a parameter by id and value type, then read or write it through
 * ParameterBase. The lambdas capture this and look the id up on each call, so this object must
 * outlive the processing of requests. Float and int values from a client pass through withinRange
 * before setValue; bool values and last loaded values are set as they come. A failed lookup leaves
 * the keyword as an exception.
 */
#include "RobotParameter_EFK.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "IComponentAudio_EFK.h"
#include "KeywordBuilder_ROBOT.h"
#include "Parameter_EFK.h"
#include "Server_ROBOT.h"

namespace ZT::EFK::ROBOT {

RobotParameter::RobotParameter(zt::robot::server& server, ZT::EFK::COMP::IComponentAudio& audio)
    : m_server(server), m_audio(audio) {}

RobotParameter::~RobotParameter() = default;

template <class T>
ZT::EFK::COMP::ParameterBase& RobotParameter::findParameterByID(const std::string& id) {
    ZT::EFK::COMP::ParameterBase* p = m_audio.findParameterByID(id);
    // The cast checks the value type as well as the id: asking for a bool parameter as float
    // throws the same message as an unknown id.
    if (p == nullptr || dynamic_cast<ZT::EFK::COMP::Parameter<T>*>(p) == nullptr)
        throw std::runtime_error("Failed to find parameter " + id);
    return *p;
}

namespace {

// What the parameter holds when given v: v taken to the nearest end of its own range, which the
// DSP is held to as well, so that a value read back is one the plug-in holds.
template <class T>
T withinRange(ZT::EFK::COMP::ParameterBase& p, T v) {
    // An unchecked cast: p must already have come from findParameterByID with the same T. T is
    // deduced from v, so the caller's argument has to be exactly a float or an int to match.
    const auto* adaptor = static_cast<ZT::EFK::COMP::Parameter<T>&>(p).getAdaptor();
    const float n = adaptor->real2Normed(v);
    // A value inside the range is returned untouched, which spares it the rounding of a trip
    // through the normalised form. With an adaptor mapping 0 to 10 linearly, 15 gives n = 1.5, is
    // clamped to 1 and comes back as 10.
    return n >= 0.0f && n <= 1.0f ? v : adaptor->normed2Real(std::clamp(n, 0.0f, 1.0f));
}

}  // namespace

// The template's body is in this source file, so other files can link only against the types
// instantiated here. A keyword for a further value type used elsewhere needs its own line.
template ZT::EFK::COMP::ParameterBase& RobotParameter::findParameterByID<float>(const std::string&);
template ZT::EFK::COMP::ParameterBase& RobotParameter::findParameterByID<bool>(const std::string&);
template ZT::EFK::COMP::ParameterBase& RobotParameter::findParameterByID<int>(const std::string&);

void RobotParameter::addKeywords() {
    addActionKeywords();
    addVerificationKeywords();
}

void RobotParameter::addActionKeywords() {
    m_server.make_keyword()
        .name("Set Float Parameter Value")
        .doc("Set value of float parameter", {"Parameter identifier", "Value (-1 to 1)"})
        .bind([this](std::string id, double value) {
            // The conversion has refused non-finite values; a finite double may still overflow
            // a float.
            constexpr double kMax = std::numeric_limits<float>::max();
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<float>(id);
            // The clamp has to come before the cast, because converting a double beyond float's
            // range is undefined. 1e300 first becomes the largest float, and withinRange then
            // takes it to the end of the parameter's own range.
            p.setValue(withinRange(p, float(std::clamp(value, -kMax, kMax))));
        });
    // A bool has no range to hold, so the value goes straight to setValue once the id and type are
    // checked.
    m_server.make_keyword()
        .name("Set Bool Parameter Value")
        .doc("Set value of bool parameter", {"Parameter identifier", "Value (true, false)"})
        .bind([this](std::string id, bool value) { findParameterByID<bool>(id).setValue(value); });
    m_server.make_keyword()
        .name("Set Int Parameter Value")
        .doc("Set value of int parameter", {"Parameter identifier", "Value (as integer)"})
        .bind([this](std::string id, int value) {
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<int>(id);
            // value is an int, so withinRange uses the int adaptor, matching the lookup above.
            p.setValue(withinRange(p, value));
        });
    m_server.make_keyword()
        .name("Set Float Parameter Last Loaded Value")
        .doc("Set value of float parameter to last loaded", {"Parameter identifier"})
        .bind([this](std::string id) {
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<float>(id);
            // The type of v selects what getLastLoadedValue fills in, so it must agree with the
            // lookup's type. The zero is what gets set should the call leave v untouched. The
            // result skips withinRange.
            float v = 0.f;
            p.getLastLoadedValue(v);
            p.setValue(v);
        });
    m_server.make_keyword()
        .name("Set Bool Parameter Last Loaded Value")
        .doc("Set value of bool parameter to last loaded", {"Parameter identifier"})
        .bind([this](std::string id) {
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<bool>(id);
            bool v = false;
            p.getLastLoadedValue(v);
            p.setValue(v);
        });
    m_server.make_keyword()
        .name("Set Int Parameter Last Loaded Value")
        .doc("Set value of int parameter to last loaded", {"Parameter identifier"})
        .bind([this](std::string id) {
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<int>(id);
            int v = 0;
            p.getLastLoadedValue(v);
            p.setValue(v);
        });
}

// The getters share one pattern: a typed local is filled by reference and returned. The local's
// type must match the template argument of the lookup.
void RobotParameter::addVerificationKeywords() {
    m_server.make_keyword()
        .name("Get Float Parameter Value")
        .doc("Get value of float parameter", {"Parameter identifier"})
        .bind([this](std::string id) -> double {
            float v = 0.f;
            findParameterByID<float>(id).getValue(v);
            // Widening is exact, so the client sees the float's real value: a parameter holding
            // 0.1f reads back as about 0.100000001, not 0.1. Comparisons on the client side need a
            // tolerance.
            return double(v);
        });
    m_server.make_keyword()
        .name("Get Bool Parameter Value")
        .doc("Get value of bool parameter", {"Parameter identifier"})
        .bind([this](std::string id) -> bool {
            bool v = false;
            findParameterByID<bool>(id).getValue(v);
            return v;
        });
    m_server.make_keyword()
        .name("Get Int Parameter Value")
        .doc("Get value of integer parameter", {"Parameter identifier"})
        .bind([this](std::string id) -> int {
            int v = 0;
            findParameterByID<int>(id).getValue(v);
            return v;
        });
}

}  // namespace ZT::EFK::ROBOT
