/*
 * Decodes each record of the admin API and hashes the ones used as keys. decodificar parses a
 * whole body through decodificarCorpo and then calls the record's deJson with an empty path. Each
 * deJson runs through lerObjeto, which builds a strict LeitorJson, lets a lambda read every field,
 * and returns the reader's first error instead of the half-filled record. Nested lists call the
 * element type's deJson with paths such as "sessoes[0]", so an error names the exact entry. Each
 * qHash overload mixes in every field, as the defaulted operator== compares them, so equal records
 * hash alike.
 */
#include "core/rede/Modelos.h"

#include "core/rede/LeitorJson.h"

namespace {

template <class T>
Resultado<T> decodificarCorpo(const QByteArray &corpo)
{
    const Resultado<QJsonObject> o = LeitorJson::objetoDoCorpo(corpo);
    // objetoDoCorpo returns its failures without a prefix, so the "Resposta inválida do servidor:
    // " prefix is added here. Body errors then read like field errors.
    if (!o)
        return LeitorJson::invalida(o.falha().descricao());
    // The path is empty, so errors from top-level fields name their bare key, such as "build".
    return T::deJson(o.valor());
}

// Runs `ler` on the object at `v` and turns the first failure into the result.
template <class T, class F>
Resultado<T> lerObjeto(const QJsonValue &v, const QString &caminho, F ler)
{
    const Resultado<QJsonObject> o = LeitorJson::objetoEm(v, caminho);
    if (!o)
        return o.falha();
    LeitorJson l(o.valor(), caminho);
    // The lambda always runs to its end, even after a failure, because later reads just return
    // defaults. The record is then dropped below whenever erro is set.
    T r = ler(l);
    if (l.erro)
        return *l.erro;
    return r;
}

// The presence flag is mixed in so that none and an empty string hash differently: none hashes
// (seed, false), while "" hashes (seed, true, "").
size_t hashOpcional(const std::optional<QString> &v, size_t seed)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}

} // namespace

Resultado<QuilvoInfo> QuilvoInfo::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<QuilvoInfo>(v, caminho, [](LeitorJson &l) {
        QuilvoInfo r;
        r.nodeId = l.texto("nodeId");
        r.url = l.texto("url");
        r.rotulo = l.texto("rotulo");
        r.preferido = l.logico("preferido");
        r.fixado = l.logico("fixado");
        r.temCertificado = l.logico("temCertificado");
        r.certUrl = l.texto("certUrl");
        return r;
    });
}

Resultado<StatusResposta> StatusResposta::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<StatusResposta>(v, caminho, [](LeitorJson &l) {
        StatusResposta r;
        r.build = l.texto("build");
        // conexoes must be a whole number. A value such as 3.5 fails the whole status with "o
        // campo "conexoes" não é um número inteiro".
        r.conexoes = l.inteiro("conexoes");
        // versao is read as a plain number, so a fraction such as 2.1 is accepted here, unlike an
        // integer field.
        r.versao = l.numeroOpcional("versao");
        r.buildReal = l.textoOpcional("buildReal");
        r.ocioso = l.logicoOpcional("ocioso");
        r.correndo = l.logicoOpcional("correndo");
        r.tema = l.textoOpcional("tema");
        r.euSou = l.textoOpcional("euSou");
        r.podeEscolherQuilvo = l.logicoOpcional("podeEscolherQuilvo");
        // If quilvos is absent or null, the result is none, which differs from an empty list. When
        // the list is present, one bad entry fails the entire status, because the reader is
        // strict.
        r.quilvos = l.listaOpcional<QuilvoInfo>("quilvos");
        return r;
    });
}

Resultado<ProdutoraOuNucleo> ProdutoraOuNucleo::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<ProdutoraOuNucleo>(v, caminho, [](LeitorJson &l) {
        ProdutoraOuNucleo r;
        r.id = l.texto("id");
        r.nome = l.texto("nome");
        r.ativo = l.logico("ativo");
        return r;
    });
}

Resultado<ProjetoResumo> ProjetoResumo::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<ProjetoResumo>(v, caminho, [](LeitorJson &l) {
        ProjetoResumo r;
        r.id = l.texto("id");
        r.nome = l.texto("nome");
        r.produtoraId = l.textoOpcional("produtoraId");
        r.nucleoId = l.textoOpcional("nucleoId");
        r.arquivado = l.logico("arquivado");
        return r;
    });
}

Resultado<EscopoDisponivel> EscopoDisponivel::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<EscopoDisponivel>(v, caminho, [](LeitorJson &l) {
        EscopoDisponivel r;
        r.global = l.logico("global");
        r.raiz = l.logico("raiz");
        // These lists are required, so a body without "produtoras" fails even when the token
        // reaches nothing. Producers and núcleos are decoded with the same record type.
        r.produtoras = l.lista<ProdutoraOuNucleo>("produtoras");
        r.nucleos = l.lista<ProdutoraOuNucleo>("nucleos");
        r.projetos = l.lista<ProjetoResumo>("projetos");
        r.podeAdministrar = l.logicoOpcional("podeAdministrar");
        return r;
    });
}

Resultado<SessaoPresenca> SessaoPresenca::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<SessaoPresenca>(v, caminho, [](LeitorJson &l) {
        SessaoPresenca r;
        r.iniciais = l.texto("iniciais");
        r.elemento = l.textoOpcional("elemento");
        r.projeto = l.textoOpcional("projeto");
        r.rede = l.textoOpcional("rede");
        return r;
    });
}

Resultado<PresencaResposta> PresencaResposta::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<PresencaResposta>(v, caminho, [](LeitorJson &l) {
        PresencaResposta r;
        r.sessoes = l.lista<SessaoPresenca>("sessoes");
        return r;
    });
}

Resultado<CriarTokenResposta> CriarTokenResposta::deJson(const QJsonValue &v, const QString &caminho)
{
    return lerObjeto<CriarTokenResposta>(v, caminho, [](LeitorJson &l) {
        CriarTokenResposta r;
        r.ok = l.logico("ok");
        r.token = l.textoOpcional("token");
        r.erro = l.textoOpcional("erro");
        return r;
    });
}

Resultado<QuilvoInfo> QuilvoInfo::decodificar(const QByteArray &c) { return decodificarCorpo<QuilvoInfo>(c); }
Resultado<StatusResposta> StatusResposta::decodificar(const QByteArray &c)
{
    return decodificarCorpo<StatusResposta>(c);
}
Resultado<ProdutoraOuNucleo> ProdutoraOuNucleo::decodificar(const QByteArray &c)
{
    return decodificarCorpo<ProdutoraOuNucleo>(c);
}
Resultado<ProjetoResumo> ProjetoResumo::decodificar(const QByteArray &c) { return decodificarCorpo<ProjetoResumo>(c); }
Resultado<EscopoDisponivel> EscopoDisponivel::decodificar(const QByteArray &c)
{
    return decodificarCorpo<EscopoDisponivel>(c);
}
Resultado<SessaoPresenca> SessaoPresenca::decodificar(const QByteArray &c)
{
    return decodificarCorpo<SessaoPresenca>(c);
}
Resultado<PresencaResposta> PresencaResposta::decodificar(const QByteArray &c)
{
    return decodificarCorpo<PresencaResposta>(c);
}
Resultado<CriarTokenResposta> CriarTokenResposta::decodificar(const QByteArray &c)
{
    return decodificarCorpo<CriarTokenResposta>(c);
}

QJsonObject EscopoItem::paraJson() const
{
    // tipo is always written, even when it is empty. The optional identifiers are added only when
    // set, so the server never receives a null for them.
    QJsonObject o{{QStringLiteral("tipo"), tipo}};
    if (produtoraId)
        o.insert(QStringLiteral("produtoraId"), *produtoraId);
    if (nucleoId)
        o.insert(QStringLiteral("nucleoId"), *nucleoId);
    if (projetoId)
        o.insert(QStringLiteral("projetoId"), *projetoId);
    return o;
}

size_t qHash(const QuilvoInfo &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.nodeId, v.url, v.rotulo, v.preferido, v.fixado, v.temCertificado, v.certUrl);
}

size_t qHash(const ProdutoraOuNucleo &v, size_t seed) noexcept { return qHashMulti(seed, v.id, v.nome, v.ativo); }

size_t qHash(const ProjetoResumo &v, size_t seed) noexcept
{
    // The seed is threaded through each optional in a fixed order, produtoraId and then nucleoId.
    // Reordering the chain changes the hash values, but equal records still hash alike.
    seed = qHashMulti(seed, v.id, v.nome, v.arquivado);
    return hashOpcional(v.nucleoId, hashOpcional(v.produtoraId, seed));
}

size_t qHash(const SessaoPresenca &v, size_t seed) noexcept
{
    seed = qHash(v.iniciais, seed);
    // rede takes part in the hash even though id() leaves it out, which matches operator==, since
    // it compares all four fields.
    return hashOpcional(v.rede, hashOpcional(v.projeto, hashOpcional(v.elemento, seed)));
}

size_t qHash(const EscopoItem &v, size_t seed) noexcept
{
    seed = qHash(v.tipo, seed);
    return hashOpcional(v.projetoId, hashOpcional(v.nucleoId, hashOpcional(v.produtoraId, seed)));
}
