// The engine gate shared by every connection, and small SQL text helpers.
#include "orvel/host/data/sql/SqlEngine.h"

#include "orvel/host/core/Exceptions.h"

#include <cctype>

namespace orvel {

void TSqlConnection::Gate(TSqlCall call) {
    ++FCallCount;
    if (!FFaultHook) return;
    if (std::optional<TSqlFault> fault = FFaultHook(call, FCallCount))
        RaiseEngineError(fault->Message);
}

void RaiseEngineError(const std::string& message) {
    throw EDatabaseError(message);
}

std::string QuoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool IsPostgresName(const std::string& name) {
    auto starts = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("postgresql://") || starts("postgres://")) return true;
    // A connection string begins with a keyword and "=" (a file name hardly does).
    std::size_t i = 0;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    std::size_t word = i;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_'))
        ++i;
    if (i == word) return false;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    return i < name.size() && name[i] == '=';
}

namespace {

// Replaces the value of every "password" keyword (key=value form, or a URI's query parameter).
std::string MaskPasswordValues(std::string text) {
    std::size_t from = 0;
    while (true) {
        std::size_t at = std::string::npos;
        for (std::size_t i = from; i + 8 <= text.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; k < 8 && same; ++k)
                same = std::tolower(static_cast<unsigned char>(text[i + k])) == "password"[k];
            if (same) {
                at = i;
                break;
            }
        }
        if (at == std::string::npos) return text;
        std::size_t i = at + 8;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size() || text[i] != '=') {
            from = at + 8;
            continue;
        }
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t end = i;
        if (end < text.size() && text[end] == '\'') {
            for (++end; end < text.size() && text[end] != '\''; ++end)
                if (text[end] == '\\') ++end;
            end = std::min(end + 1, text.size());
        } else {
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                   text[end] != '&')
                ++end;
        }
        text.replace(i, end - i, "****");
        from = i + 4;
    }
}

} // namespace

std::string MaskPassword(const std::string& name) {
    std::string text = name;
    std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        // postgresql://user:password@host/...: the password sits between ':' and '@'.
        std::size_t start = scheme + 3;
        std::size_t end = text.find_first_of("/?", start);
        std::size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            std::size_t colon = text.find(':', start);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "****");
        }
    }
    return MaskPasswordValues(text);
}

std::unique_ptr<TSqlConnection> OpenSqlConnection(const std::string& name) {
    if (IsPostgresName(name)) return OpenPostgresConnection(name);
    return OpenSqliteConnection(name);
}

void TSqlStatement::ReadCell(int index, TSqlCell& out) const {
    out.Type = ColumnType(index);
    switch (out.Type) {
    case TSqlType::Null:
        break;
    case TSqlType::Integer:
        out.Integer = ColumnInt64(index);
        break;
    case TSqlType::Float:
        out.Float = ColumnDouble(index);
        break;
    case TSqlType::Text:
        out.Text = ColumnText(index);
        break;
    case TSqlType::Blob:
        out.Text = ColumnBlob(index);
        break;
    }
}

} // namespace orvel
