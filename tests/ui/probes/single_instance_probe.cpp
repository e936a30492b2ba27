// A copy of the program as far as the single instance goes: claims KEY and prints "first",
// "second" (the first copy showed its window) or "unreachable" (it could not be asked; the exit
// status is then 1, as the program's). Options:
//   --hold       a first copy stays up, printing "show" for each request, until its stdin closes
//   --crash      a first copy ends at once without cleaning up, leaving its socket file behind
//   --bus-claim  prints "bus-claim" when the copy asks for the bus name
#include "desktop/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: single_instance_probe KEY [--hold|--crash] [--bus-claim]\n");
        return 2;
    }
    using rivelo::SingleInstance;
    SingleInstance instance(args[1]);
    if (args.contains(QStringLiteral("--bus-claim"))) {
        instance.setBusClaim([] {
            std::printf("bus-claim\n");
            return SingleInstance::BusName::Owned;
        });
    }
    const SingleInstance::Claim claim = instance.claim();
    switch (claim) {
    case SingleInstance::Claim::First:
        std::printf("first\n");
        break;
    case SingleInstance::Claim::Shown:
        std::printf("second\n");
        return 0;
    case SingleInstance::Claim::Unreachable:
        std::printf("unreachable\n");
        return 1;
    }
    std::fflush(stdout);
    if (args.contains(QStringLiteral("--crash"))) {
        ::_exit(0);
    }
    if (!args.contains(QStringLiteral("--hold"))) {
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::showRequested, [] {
        std::printf("show\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[64];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
