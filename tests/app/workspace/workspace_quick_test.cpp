// Qt Quick Tests of the workspace's controllers: QML binds to a controller of
// a store open on the real lumaro-service, calls it and awaits its signals.
#include <QNetworkAccessManager>
#include <QImage>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>

#include "app/workspace/workspace_controller.h"
#include "support/open_store.h"

namespace lumaro::app::workspace {

// What the QML tests reach as the singleton `Fixture`.
class WorkspaceFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(lumaro::app::workspace::WorkspaceController* workspace READ workspace CONSTANT)
  // A department of the store, where the tests add their products.
  Q_PROPERTY(QString repartoId READ repartoId CONSTANT)

 public:
  WorkspaceFixture()
      : owner_(network_, service_.apiBase(), testing::DEMO_OWNER), store_(owner_), controller_(*store_) {}

  WorkspaceController* workspace() { return &controller_; }
  QString repartoId() const {
    return QString::fromStdString(store_.provider->snapshot()->productsByReparto->entries().back().first);
  }

  // The product named so, as the store holds it now ("" when none).
  Q_INVOKABLE QString productIdNamed(const QString& name) const {
    for (const auto& product : store_.provider->allProducts()) {
      if (product->name && QString::fromStdString(std::string(*product->name)) == name) {
        return QString::fromStdString(product->id);
      }
    }
    return {};
  }
  Q_INVOKABLE bool hasLabel(const QString& productId) const {
    return store_.provider->getTagForProduct(productId.toStdString()) != nullptr;
  }
  // A free label of the default type, once the service took it.
  Q_INVOKABLE void addFreeLabel(const QString& code) {
    testing::awaitTask(store_.provider->addEslTag(code.toStdString(), {}));
  }
  // A PNG picture of that size in a scratch folder, as a file address.
  Q_INVOKABLE QUrl writePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const auto path = files_.filePath(QStringLiteral("picture-%1x%2.png").arg(width).arg(height));
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path);
  }
  Q_INVOKABLE QString priceOf(const QString& productId) const {
    const auto* product = store_.provider->getProductById(productId.toStdString());
    return product && product->price ? QString::fromStdString(std::string(*product->price)) : QString();
  }

 private:
  // A quick simulated Base Station: a station job takes about 1.5 s.
  testing::RunningService service_{{"--station-step-ms", "300"}};
  QNetworkAccessManager network_;
  testing::Operator owner_;
  testing::OpenStore store_;
  WorkspaceController controller_;
  QTemporaryDir files_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));  // the program's own modules
    fixture_ = std::make_unique<WorkspaceFixture>();
    qmlRegisterSingletonInstance("LumaroTest", 1, 0, "Fixture", fixture_.get());
  }
  void cleanupTestCase() { fixture_.reset(); }

 private:
  std::unique_ptr<WorkspaceFixture> fixture_;
};

}  // namespace lumaro::app::workspace

QUICK_TEST_MAIN_WITH_SETUP(workspace, lumaro::app::workspace::Setup)

#include "workspace_quick_test.moc"
