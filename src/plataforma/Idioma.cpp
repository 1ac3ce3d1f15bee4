#include "plataforma/Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Idioma {

QString pastaDasTraducoes() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool portugues()
{
    QLocale::setDefault(QLocale(QString::fromLatin1(localidade)));
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Once per process: the translator lives as long as the application.
    if (app->findChild<QTranslator *>(QStringLiteral("qtbase_pt_BR"), Qt::FindDirectChildrenOnly))
        return true;
    auto *qt = new QTranslator(app);
    qt->setObjectName(QStringLiteral("qtbase_pt_BR"));
    if (!qt->load(QStringLiteral("qtbase_") + QString::fromLatin1(localidade), pastaDasTraducoes())
        || !QCoreApplication::installTranslator(qt)) {
        delete qt;
        return false;
    }
    return true;
}

} // namespace Idioma
