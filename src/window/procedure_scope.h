// The request and response steps that frame every procedure: on entry REQUESTCODE and
// RESPONSECODE are cleared; on the way out RESPONSECODE gets the procedure's own response, or
// Cancelled (2) when that is 0. One object per run of a procedure, alive as long as the procedure
// (a member of its window, or a local of a procedure that waits for its window).
#pragma once

#include "store/globals.h"

#include <cstdint>

namespace schemix::window {

class ProcedureScope {
public:
    explicit ProcedureScope(std::int32_t ownResponse = ResponseCode::Cancelled) : m_ownResponse(ownResponse)
    {
        REQUESTCODE = RequestCode::None;
        RESPONSECODE = 0;
    }
    ~ProcedureScope() { RESPONSECODE = m_ownResponse != 0 ? m_ownResponse : ResponseCode::Cancelled; }
    ProcedureScope(const ProcedureScope &) = delete;
    ProcedureScope &operator=(const ProcedureScope &) = delete;

    std::int32_t ownResponse() const { return m_ownResponse; }
    void setOwnResponse(std::int32_t response) { m_ownResponse = response; }

private:
    std::int32_t m_ownResponse;
};

}  // namespace schemix::window
