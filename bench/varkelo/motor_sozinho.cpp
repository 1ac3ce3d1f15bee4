// The engine alone: one QWebEngineView window on the page given as the
// first argument, with the process-level settings Varkelo starts with
// (software scene graph, no OpenGL platform integration, no second zygote,
// freed heap returned once the page has settled) and nothing else: no
// theme, no glow, no bridge, no scripts. `bench_varkelo lado` measures it
// beside Varkelo to show what the engine costs before the app adds anything.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <malloc.h>

int main(int argc, char **argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-unsandboxed-zygote");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView vista;
    vista.resize(1280, 820);
    QObject::connect(&vista, &QWebEngineView::loadFinished, &app,
                     [] { QTimer::singleShot(2000, [] { malloc_trim(0); }); });
    vista.load(QUrl(QString::fromLocal8Bit(argv[1])));
    vista.show();
    return app.exec();
}
