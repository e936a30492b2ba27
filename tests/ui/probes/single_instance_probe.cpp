// A copy of the program as far as the single instance goes: claims KEY and prints "first" or
// "second". Options:
//   --hold   a first copy stays up, printing "show" for each request, until its stdin closes
//   --crash  a first copy ends at once without cleaning up, leaving its socket file behind
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: single_instance_probe KEY [--hold|--crash]\n");
        return 2;
    }
    rivelo::SingleInstance instance(args[1]);
    const bool first = instance.claim();
    std::printf("%s\n", first ? "first" : "second");
    std::fflush(stdout);
    if (!first) {
        return 0;
    }
    if (args.contains(QStringLiteral("--crash"))) {
        ::_exit(0);
    }
    if (!args.contains(QStringLiteral("--hold"))) {
        return 0;
    }
    QObject::connect(&instance, &rivelo::SingleInstance::showRequested, [] {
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
