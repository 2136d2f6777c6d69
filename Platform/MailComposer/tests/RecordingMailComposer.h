#pragma once

#include "Platform/MailComposer/MailComposer.h"

#include <vector>

namespace orvane::test {

// Keeps every message handed to it; answers with `available`.
class RecordingMailComposer : public MailComposer {
public:
    bool compose(const MailMessage &message) override
    {
        messages.push_back(message);
        return available;
    }

    std::vector<MailMessage> messages;
    bool available = true;
};

} // namespace orvane::test
