#pragma once

#include <pelto/Host.h>

#include <QCoro/QCoroTask>

namespace pelto::data {

// What the channel wrappers share: one App -> host call that tolerates a host without the
// channel, and the words used when an answer has the wrong type. Stateless; UI thread.
class ChannelCall {
public:
    // The reply to `method` on `channel`; "no handler" when the host has no such channel.
    static QCoro::Task<HostReply> invoke(HostChannel *channel, QString method, Value arguments);

    // Tells the host something nobody waits for: an error answer or a failed call is logged as
    // `failureLog` followed by its text.
    static QCoro::Task<void> notify(HostChannel *channel, QString method, Value arguments,
                                    QString failureLog);

    // "expected a text, got a number": the failure text of an answer of the wrong type.
    static QString typeMismatch(const QString &expected, const Value &got);
};

} // namespace pelto::data
