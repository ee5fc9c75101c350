/*
 * Builds the one-sentence user message of a DxfError and carries it in a DxfException.
 */
#include "dxf/dxf_error.h"

namespace corvane {

std::string DxfError::Message() const
{
    std::string text = file.empty() ? std::string("DXF input") : file;
    if (line > 0)
        text += ", line " + std::to_string(line);
    if (!groupCode.empty())
        text += ", group code " + groupCode;
    text += ": " + cause;
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

DxfException::DxfException(DxfError error)
    : std::runtime_error(error.Message()), m_error(std::move(error))
{
}

} // namespace corvane
