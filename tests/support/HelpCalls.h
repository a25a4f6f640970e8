#pragma once
// Stands in for the help viewer while it lives: every request a window
// makes of the help system is recorded, and the handler that was there
// before comes back when it goes (also when a test stops at a failed
// assertion).
//
//     vtest::HelpCalls help;
//     page.cmdNav(0)->click();
//     EXPECT_EQ(help.calls[0].data.toInt(), 80);
#include "platform/ui/Help.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace vtest {

struct HelpCall {
    QString file;
    unsigned command = 0;
    QVariant data;
};

class HelpCalls {
public:
    HelpCalls()
        : m_previous(platform::ui::SetHelpHandler([this](const QString& file, unsigned command, const QVariant& data) {
              calls.push_back({file, command, data});
              return true;
          })) {}
    ~HelpCalls() { platform::ui::SetHelpHandler(m_previous); }
    HelpCalls(const HelpCalls&) = delete;
    HelpCalls& operator=(const HelpCalls&) = delete;

    // The commands asked for, in order.
    std::vector<unsigned> Commands() const {
        std::vector<unsigned> commands;
        for (const HelpCall& c : calls) commands.push_back(c.command);
        return commands;
    }
    // The topics (the data of each request as a number), in order.
    std::vector<long long> Topics() const {
        std::vector<long long> topics;
        for (const HelpCall& c : calls) topics.push_back(c.data.toLongLong());
        return topics;
    }

    std::vector<HelpCall> calls;

private:
    platform::ui::HelpHandler m_previous;
};

} // namespace vtest
