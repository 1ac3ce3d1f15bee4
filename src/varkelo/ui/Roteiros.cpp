#include "varkelo/ui/Roteiros.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace Roteiros {

namespace {
// A text as a script expression (a one-element JSON array, indexed).
QString textoJs(const QString &v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
}
} // namespace

QStringList manipuladores()
{
    return {QStringLiteral("varkelo"), QStringLiteral("varkeloDiario"), QStringLiteral("varkeloImprimir"),
            QStringLiteral("varkeloArquivo")};
}

QString ponte(qint64 maxBase64)
{
    static const QString modelo = [] {
        QString nomes;
        for (const QString &n : manipuladores())
            nomes += QStringLiteral("'%1',").arg(n);
        return QStringLiteral(R"JS((function () {
  if (window.__varkeloPonte) return;
  var evento = %1, MAX_BASE64 = @MAX_BASE64@;
  var disparar = EventTarget.prototype.dispatchEvent, Evento = CustomEvent, doc = document;
  var manipuladores = {};
  [%2].forEach(function (nome) {
    var m = {};
    Object.defineProperty(m, 'postMessage', { value: function (corpo) {
      var json;
      // Data too large for the app stays here; the request goes on without it.
      if (nome === 'varkeloArquivo' && corpo !== null && typeof corpo === 'object' &&
          typeof corpo.dados === 'string' && corpo.dados.length > MAX_BASE64)
        json = JSON.stringify({ acao: typeof corpo.acao === 'string' && corpo.acao.length < 64 ? corpo.acao : null,
                                grandeDemais: corpo.dados.length });
      else
        json = JSON.stringify(corpo === undefined ? null : corpo);
      if (json === undefined) json = 'null';
      try { disparar.call(doc, new Evento(evento, { detail: [nome, json] })); } catch (e) {}
    } });
    manipuladores[nome] = Object.freeze(m);
  });
  var webkit = window.webkit || {};
  try { Object.defineProperty(webkit, 'messageHandlers', { value: Object.freeze(manipuladores) }); } catch (e) {}
  try { Object.defineProperty(window, 'webkit', { value: webkit }); } catch (e) {}
  Object.defineProperty(window, '__varkeloPonte', { value: true });
  // In a frame, the app's answers come from the top document's side as
  // window messages; the page's own listeners never see them.
  var topo = (function () { try { return window.top === window; } catch (e) { return false; } })();
  if (!topo) {
    window.addEventListener('message', function (ev) {
      var d = ev.data;
      if (ev.source !== window.top || d === null || typeof d !== 'object' ||
          !Object.prototype.hasOwnProperty.call(d, %3)) return;
      ev.stopImmediatePropagation();
      var r = d[%3] || {};
      try {
        disparar.call(window, new Evento('varkelo-arquivo',
          { detail: { acao: r.acao === 'copiar' ? 'copiar' : '?', ok: r.ok === true } }));
      } catch (e) {}
    }, true);
  }
  // The last link the person activated, so the app can tell a followed link
  // from a scripted navigation.
  document.addEventListener('click', function (ev) {
    var a = ev.target && ev.target.closest ? ev.target.closest('a[href], area[href]') : null;
    if (a) window.__varkeloClique = { href: a.href, quando: Date.now() };
  }, true);
})();)JS")
            .arg(textoJs(eventoDaPonte()), nomes, textoJs(chaveDaResposta()));
    }();
    QString texto = modelo;
    return texto.replace(QStringLiteral("@MAX_BASE64@"), QString::number(maxBase64));
}

QString canal(qint64 maxJsonArquivo, qint64 maxJson)
{
    static const QString modelo = [] {
        // The channel's client library ships inside Qt's resources; wrapped
        // in a function so that it adds nothing to this world's globals.
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        const QString biblioteca = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        QString nomes;
        for (const QString &n : manipuladores())
            nomes += QStringLiteral("'%1',").arg(n);
        const QString evento = textoJs(eventoDaPonte());
        return QStringLiteral(R"JS((function () {
  if (window.__varkeloCanal) return;
  window.__varkeloCanal = true;
  var MAX_JSON_ARQUIVO = @MAX_JSON_ARQUIVO@, MAX_JSON = @MAX_JSON@;
  var nomes = [%2], CHAVE = %5, RESPOSTA = %6;
  var topo = (function () { try { return window.top === window; } catch (e) { return false; } })();
  function valido(nome, json) { return nomes.indexOf(nome) >= 0 && typeof json === 'string'; }
  if (!topo) {
    // A frame has no channel of its own: its messages go to the top
    // document's side, which learns the frame's origin from the browser
    // (the event's origin), never from the frame. The frame's address goes
    // along, for printing it.
    document.addEventListener(%3, function (ev) {
      var d = ev.detail;
      if (!Array.isArray(d) || !valido(d[0], d[1])) return;
      var m = {}; m[CHAVE] = [d[0], d[1], String(location.href)];
      try { window.top.postMessage(m, '*'); } catch (e) {}
    });
    return;
  }
  var QWebChannel = (function () { var module = {}; %1
    return QWebChannel; })();
  var fila = [], ponte = null;
  // The document's origin as this world sees it; the page's scripts cannot
  // change what this world reads.
  function origem() { try { return String(self.origin); } catch (e) { return 'null'; } }
  function enviar(nome, json, o, q) { try { ponte.postar(nome, json, o, q); } catch (e) {} }
  // The frames that spoke, by number (0 is the top document), each with the
  // origin it had then: the app's answers and prints go to that frame only,
  // and never once it shows another origin.
  var quadros = [null];
  var Fraca = typeof WeakRef === 'function' ? WeakRef : function (v) { this.deref = function () { return v; }; };
  function quadro(w, o, endereco) {
    try { if (new URL(endereco).origin !== o) endereco = ''; } catch (e) { endereco = ''; }
    for (var i = 1; i < quadros.length; i++) {
      if (quadros[i].janela.deref() === w && quadros[i].origem === o) {
        quadros[i].endereco = endereco;
        return i;
      }
    }
    quadros.push({ janela: new Fraca(w), origem: o, endereco: endereco });
    return quadros.length - 1;
  }
  function janelaDoQuadro(n) {
    var q = quadros[n];
    return q ? q.janela.deref() || null : null;
  }
  // What a frame shows, for printing it: its address and, when this
  // document may read it (same origin), its document as it is now.
  Object.defineProperty(window, '__varkeloVerQuadro', { value: function (n) {
    var w = janelaDoQuadro(n);
    if (!w) return null;
    var q = quadros[n], r = { endereco: q.endereco, html: null };
    try {
      if (w.origin === q.origem) {
        var d = w.document;
        r.endereco = String(w.location.href);
        r.html = (d.doctype ? new XMLSerializer().serializeToString(d.doctype) : '') + d.documentElement.outerHTML;
      }
    } catch (e) {}
    return r.endereco || r.html !== null ? r : null;
  } });
  // The app's answer to a frame's file request, as the top document gets it.
  Object.defineProperty(window, '__varkeloResponder', { value: function (n, acao, ok) {
    var w = janelaDoQuadro(n);
    if (!w) return;
    var m = {}; m[RESPOSTA] = { acao: acao, ok: ok };
    try { w.postMessage(m, quadros[n].origem); } catch (e) {}
  } });
  function aceitar(nome, json, o, q) {
    if (json.length > (nome === 'varkeloArquivo' ? MAX_JSON_ARQUIVO : MAX_JSON)) {
      // Too large for the app: a file request goes on without its data, as
      // JSON.stringify starts the page's own one; any other goes on as its
      // size alone, so the app can say what it dropped.
      if (nome !== 'varkeloArquivo') { json = JSON.stringify({ grandeDemais: json.length }); nome = '@GRANDE@' + nome; }
      else json = JSON.stringify({ acao: json.lastIndexOf('{"acao":"copiar"', 0) === 0 ? 'copiar' : null,
                                   grandeDemais: json.length });
    }
    if (ponte) enviar(nome, json, o, q); else fila.push([nome, json, o, q]);
  }
  document.addEventListener(%3, function (ev) {
    var d = ev.detail;
    if (!Array.isArray(d) || !valido(d[0], d[1])) return;
    aceitar(d[0], d[1], origem(), 0);
  });
  // Messages of the page's frames; the page's own listeners never see them.
  window.addEventListener('message', function (ev) {
    var d = ev.data;
    if (d === null || typeof d !== 'object' || !Object.prototype.hasOwnProperty.call(d, CHAVE)) return;
    ev.stopImmediatePropagation();
    var m = d[CHAVE];
    if (ev.source === window || !ev.source || !Array.isArray(m) || !valido(m[0], m[1])) return;
    var o = String(ev.origin);
    aceitar(m[0], m[1], o, quadro(ev.source, o, typeof m[2] === 'string' ? m[2] : ''));
  }, true);
  // The transport is there when the document starts; should it come later,
  // the document's own milestones try again. Nothing polls.
  var ligando = false;
  function ligar() {
    if (ligando || typeof qt === 'undefined' || !qt.webChannelTransport) return;
    ligando = true;
    new QWebChannel(qt.webChannelTransport, function (c) {
      ponte = c.objects.%4;
      var pendentes = fila; fila = [];
      pendentes.forEach(function (m) { enviar(m[0], m[1], m[2], m[3]); });
    });
  }
  ligar();
  if (!ligando) {
    document.addEventListener('DOMContentLoaded', ligar, { once: true });
    window.addEventListener('load', ligar, { once: true });
  }
})();)JS")
            .arg(biblioteca, nomes, evento, nomeDaPonte(), textoJs(chaveDosQuadros()), textoJs(chaveDaResposta()));
    }();
    QString texto = modelo;
    return texto.replace(QStringLiteral("@MAX_JSON_ARQUIVO@"), QString::number(maxJsonArquivo))
        .replace(QStringLiteral("@MAX_JSON@"), QString::number(maxJson))
        .replace(QStringLiteral("@GRANDE@"), prefixoGrandeDemais());
}

namespace {
// The host rule as a script function of a lower-case host name.
QString regraDoHost(const QUrl &origem, const QString &dominio)
{
    // The engine's hosts are lower-case ASCII (IDN in its ACE form).
    const QString casa = origem.host(QUrl::EncodeUnicode).toLower();
    const QString d = QString::fromLatin1(QUrl::toAce(dominio)).toLower();
    return QStringLiteral(R"JS(function (h) {
    var casa = %1, dominio = %2;
    return h === '' || h === casa || h === 'localhost' ||
      (dominio !== '' && (h === dominio || h.slice(-dominio.length - 1) === '.' + dominio)) ||
      h.slice(-6) === '.local';
  })JS")
        .arg(textoJs(casa), textoJs(d));
}
} // namespace

QString soEmCasa(const QString &corpo, const QUrl &origem, const QString &dominio)
{
    return QStringLiteral(R"JS((function () {
  var emCasa = (function () {
    try {
      var o = location.protocol === 'about:' ? self.origin : location.origin;
      if (!o || o === 'null') return false;
      var h = new URL(o).hostname.toLowerCase().replace(/^\[|\]$/g, '');
      return (%1)(h);
    } catch (e) { return false; }
  })();
  if (!emCasa) return;
%2
})();)JS")
        .arg(regraDoHost(origem, dominio), corpo);
}

QString janelaDeFora(const QUrl &origem, const QString &dominio)
{
    return QStringLiteral(R"JS((function () {
  var abrir = window.open, dentro = %1;
  if (typeof abrir !== 'function') return;
  window.open = function (endereco) {
    var w = abrir.apply(this, arguments);
    try {
      if (endereco === undefined || endereco === null || String(endereco) === '') return w;
      var u = new URL(String(endereco), document.baseURI);
      if (u.protocol === 'about:' || dentro(u.hostname.toLowerCase().replace(/^\[|\]$/g, ''))) return w;
    } catch (e) { return w; }
    return null;
  };
})();)JS")
        .arg(regraDoHost(origem, dominio));
}

QString diario()
{
    return QStringLiteral(R"JS((function () {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.varkeloDiario;
  if (!h) return;
  function texto(p) {
    try {
      if (p && typeof p.stack === 'string' && p.stack.length > 0) return p.stack;
      if (p !== null && typeof p === 'object') return JSON.stringify(p);
      return String(p);
    } catch (e) {
      try { return String(p); } catch (e2) { return '?'; }
    }
  }
  function relatar(tag, partes) {
    try {
      var corpo = Array.prototype.map.call(partes, texto).join(' ').slice(0, 1200);
      h.postMessage(tag + ' ' + corpo);
    } catch (e) {}
  }
  window.addEventListener('error', function (ev) {
    relatar('ERRO', [String(ev.message) + ' @ ' + (ev.filename || '') + ':' + (ev.lineno || '')]);
  });
  window.addEventListener('unhandledrejection', function (ev) { relatar('PROMESSA', [ev.reason]); });
  ['error', 'warn'].forEach(function (nome) {
    var original = console[nome];
    console[nome] = function () {
      relatar(nome.toUpperCase(), arguments);
      return original.apply(console, arguments);
    };
  });
})();)JS");
}

QString imprimir()
{
    return QStringLiteral(R"JS((function () {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.varkeloImprimir;
  if (!h) return;
  window.print = function () { try { h.postMessage('imprimir'); } catch (e) {} };
})();)JS");
}

QString acessibilidade(const PreferenciasDoSistema &p)
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("window.varkeloSistema = { menosTransparencia: ") + b(p.menosTransparencia)
        + QStringLiteral(", maisContraste: ") + b(p.maisContraste) + QStringLiteral(", menosMovimento: ")
        + b(p.menosMovimento)
        + QStringLiteral(" }; try { window.dispatchEvent(new Event('varkelo-sistema')); } catch (e) {}");
}

std::optional<QString> token(const QUrl &origem, const QString &token)
{
    QString o = origem.toString();
    while (o.startsWith(QLatin1Char('/')))
        o.remove(0, 1);
    while (o.endsWith(QLatin1Char('/')))
        o.chop(1);
    const auto codificar = [](const QString &v) -> std::optional<QString> {
        // Lone surrogates cannot travel as UTF-8 JSON.
        if (QString::fromUtf8(v.toUtf8()) != v)
            return std::nullopt;
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
    };
    const std::optional<QString> jo = codificar(o), jt = codificar(token);
    if (!jo || !jt)
        return std::nullopt;
    return QStringLiteral("(function () { try { var o = %1; var t = %2; "
                          "if (location.origin === o && !window.localStorage.getItem('qlv_access_token')) "
                          "window.localStorage.setItem('qlv_access_token', t); } catch (e) {} })();")
        .arg(*jo, *jt);
}

QString classeDeTelaCheia(bool cheia)
{
    return QStringLiteral("document.documentElement.classList.toggle('em-tela-cheia', ")
        + (cheia ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
}

} // namespace Roteiros
