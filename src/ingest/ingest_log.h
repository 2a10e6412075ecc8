#pragma once

// The ingest's log on standard error: one line per event, "TIME EVENT key=value …" for a reader,
// or one JSON object per line (--json-log) for a log collector.

#include <QString>
#include <QVariant>

#include <cstdio>
#include <utility>
#include <vector>

using LogFields = std::vector<std::pair<const char*, QVariant>>;

class IngestLog {
public:
    explicit IngestLog(bool json, std::FILE* to = stderr) : m_json(json), m_to(to) {}
    void event(const char* name, const LogFields& fields) const;
    // The line as written, without its newline.
    QByteArray line(const char* name, const LogFields& fields) const;

private:
    bool m_json;
    std::FILE* m_to;
};
