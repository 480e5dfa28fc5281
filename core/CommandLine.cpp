#include "core/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace wk {

void HandleCommandLine(int argc, char* argv[], const QString& name, const QString& description)
{
    // A bare core application: no display, no data folder.
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(WK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(probe);
}

} // namespace wk
