#pragma once
// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP), turned into a Qt signal on
// the UI thread through a self-pipe, so the close sequence runs as for any other close.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace rivelo {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // One per process. Installs the handlers; on failure (no pipe) they stay as they were and
    // ok() is false.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool ok() const { return notifier_ != nullptr; }

signals:
    void received(int signo);

private:
    void drain();
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace rivelo
