#include "RobotParameter_EFK.h"

#include <algorithm>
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
    if (p == nullptr || dynamic_cast<ZT::EFK::COMP::Parameter<T>*>(p) == nullptr)
        throw std::runtime_error("Failed to find parameter " + id);
    return *p;
}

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
            // a float, so it is held to the documented range first.
            findParameterByID<float>(id).setValue(float(std::clamp(value, -1.0, 1.0)));
        });
    m_server.make_keyword()
        .name("Set Bool Parameter Value")
        .doc("Set value of bool parameter", {"Parameter identifier", "Value (true, false)"})
        .bind([this](std::string id, bool value) { findParameterByID<bool>(id).setValue(value); });
    m_server.make_keyword()
        .name("Set Int Parameter Value")
        .doc("Set value of int parameter", {"Parameter identifier", "Value (as integer)"})
        .bind([this](std::string id, int value) { findParameterByID<int>(id).setValue(value); });
    m_server.make_keyword()
        .name("Set Float Parameter Last Loaded Value")
        .doc("Set value of float parameter to last loaded", {"Parameter identifier"})
        .bind([this](std::string id) {
            ZT::EFK::COMP::ParameterBase& p = findParameterByID<float>(id);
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

void RobotParameter::addVerificationKeywords() {
    m_server.make_keyword()
        .name("Get Float Parameter Value")
        .doc("Get value of float parameter", {"Parameter identifier"})
        .bind([this](std::string id) -> double {
            float v = 0.f;
            findParameterByID<float>(id).getValue(v);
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
