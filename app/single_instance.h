#pragma once
// One running copy per user. (Placeholder until the local-socket implementation lands: every
// copy claims to be the first.)
#include <QObject>
#include <QString>

namespace rivelo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    // True: this is the first copy (it now listens for later ones); false: another copy runs and
    // has been asked to show its window.
    bool claim();

signals:
    void showRequested();

private:
    QString key_;
};

} // namespace rivelo
