'use strict';
// Control channel for tests and demos, under "/__controle/", answered only
// to loopback clients. It keeps answering while the rest of the server hangs.
const { ErroHttp, responderJson, responderErro, corpoObjeto } = require('./http');

function deLoopback(req) {
  const a = req.socket.remoteAddress || '';
  return a === '::1' || a.startsWith('127.') || a.startsWith('::ffff:127.');
}

function criarControle(contexto) {
  const { estado } = contexto;

  const post = {
    // Status fields: a value replaces the field, null removes it.
    // `quilvos` replaces the list of the set's servers.
    status(c) {
      for (const [k, v] of Object.entries(c)) {
        if (k === 'quilvos' && Array.isArray(v)) {
          estado.quilvos = v;
          delete estado.sobrescritas.quilvos;
        } else if ((k === 'build' || k === 'buildReal') && typeof v === 'string') {
          // Also what "/netinfo" announces.
          estado[k] = v;
          delete estado.sobrescritas[k];
        } else {
          estado.sobrescritas[k] = v;
        }
      }
      return { ok: true };
    },
    // {irmaos: [{nodeId?, rotulo?, atrasoMs?, mudo?, preferido?,
    // temCertificado?, certUrl?}, …], rotulo?}: the set becomes this server
    // (under `rotulo`, and the `euSou` the status gives) plus
    // those siblings, each answering "/netinfo" on a loopback port of its
    // own (after atrasoMs), or never when mudo. This server is the meeting
    // point unless a sibling says preferido. [] goes back to this server alone.
    async irmaos(c) {
      if (c.irmaos !== undefined && !Array.isArray(c.irmaos)) throw new ErroHttp(400, 'irmaos deve ser uma lista');
      const lista = c.irmaos || [];
      const outros = await contexto.irmaos.definir(lista);
      if (!lista.length) {
        estado.quilvos = null;
      } else {
        const [proprio] = contexto.quilvosPadrao();
        proprio.preferido = !outros.some((q) => q.preferido);
        if (typeof c.rotulo === 'string') proprio.rotulo = c.rotulo;
        estado.quilvos = [proprio, ...outros];
      }
      delete estado.sobrescritas.quilvos;
      return { ok: true, quilvos: estado.quilvos || contexto.quilvosPadrao() };
    },
    presenca(c) {
      estado.sessoes = Array.isArray(c.sessoes) ? c.sessoes : [];
      return { ok: true, sessoes: estado.sessoes.length };
    },
    // {ativo: true|false, caminho?}: while on, every request outside this
    // channel (or only those for that path) is accepted and left
    // unanswered; switching off answers the held ones.
    travar(c) {
      if (typeof c.caminho === 'string') {
        contexto.travarCaminho(c.caminho, c.ativo !== false);
        return { ok: true, travados: Object.keys(estado.travadosPorCaminho) };
      }
      contexto.travar(c.ativo !== false);
      return { ok: true, travado: estado.travado };
    },
    // {caminho?, intervaloMs?}: answer that path (default the status
    // endpoint) with a 200 head and then one body byte per interval, never
    // ending. intervaloMs 0 or null clears it.
    gotejar(c) {
      const caminho = typeof c.caminho === 'string' ? c.caminho : '/api/admin/status';
      const ms = Number(c.intervaloMs === undefined ? 1000 : c.intervaloMs) || 0;
      if (ms > 0) estado.gotejos[caminho] = ms;
      else delete estado.gotejos[caminho];
      return { ok: true, gotejos: estado.gotejos };
    },
    // {caminho?, mb, semTamanho?}: answer that path (default the status
    // endpoint) with a valid JSON object of about N MiB, streamed; with
    // semTamanho the answer is chunked, without Content-Length. mb 0 clears.
    enorme(c) {
      const caminho = typeof c.caminho === 'string' ? c.caminho : '/api/admin/status';
      const mb = Number(c.mb) || 0;
      if (mb > 0) estado.enormes[caminho] = { mb, semTamanho: c.semTamanho === true };
      else delete estado.enormes[caminho];
      return { ok: true, enormes: estado.enormes };
    },
    // {ms, caminho?}: answer after a delay (every path, or only that one).
    atraso(c) {
      const ms = Number(c.ms) || 0;
      const chave = typeof c.caminho === 'string' ? c.caminho : '*';
      if (ms > 0) estado.atrasos[chave] = ms;
      else delete estado.atrasos[chave];
      return { ok: true };
    },
    // {caminho?, status, corpo?, tipo?, vezes?}: a canned answer for a path
    // (default the status endpoint), before any token check. status null
    // removes it.
    responder(c) {
      const caminho = typeof c.caminho === 'string' ? c.caminho : '/api/admin/status';
      if (c.status === null || c.status === undefined) {
        delete estado.respostas[caminho];
      } else {
        estado.respostas[caminho] = {
          status: Number(c.status),
          corpo: c.corpo === undefined ? null : c.corpo,
          tipo: typeof c.tipo === 'string' ? c.tipo : undefined,
          vezes: Number.isInteger(c.vezes) && c.vezes > 0 ? c.vezes : Infinity,
        };
      }
      return { ok: true };
    },
    // {codigo}: exit at once with that code, after this answer.
    cair(c, res) {
      const codigo = Number.isInteger(c.codigo) ? c.codigo : 1;
      contexto.registrar(`— saindo a pedido do controle (código ${codigo}) —`);
      res.on('finish', () => process.exit(codigo));
      return { ok: true, codigo };
    },
    restaurar() {
      contexto.restaurar();
      return { ok: true };
    },
    'requisicoes/limpar'() {
      estado.requisicoes = [];
      return { ok: true };
    },
  };

  const get = {
    estado() {
      return {
        pid: process.pid,
        porta: contexto.porta(),
        build: estado.build,
        travado: estado.travado,
        travadosPorCaminho: Object.keys(estado.travadosPorCaminho),
        gotejos: estado.gotejos,
        gotejando: estado.gotejando,
        enormes: estado.enormes,
        pendentes: estado.pendentes.length,
        sobrescritas: estado.sobrescritas,
        respostas: Object.fromEntries(Object.entries(estado.respostas)
          .map(([k, v]) => [k, { ...v, vezes: v.vezes === Infinity ? null : v.vezes }])),
        atrasos: estado.atrasos,
        sessoes: estado.sessoes,
      };
    },
    // The requests received (newest last), with their token and body.
    requisicoes() {
      return { requisicoes: estado.requisicoes };
    },
  };

  return function atender(req, res, url, bruto) {
    if (!deLoopback(req)) throw new ErroHttp(403, 'canal de controle só pela própria máquina');
    const nome = url.pathname.slice('/__controle/'.length).replace(/\/+$/, '');
    if (req.method === 'GET' && get[nome]) {
      responderJson(res, 200, get[nome]());
      return;
    }
    if (req.method === 'POST' && post[nome]) {
      const corpo = bruto && bruto.length ? corpoObjeto(bruto) : {};
      const r = post[nome](corpo, res);
      if (r && typeof r.then === 'function') {
        r.then((v) => responderJson(res, 200, v), (e) => {
          if (res.headersSent) return;
          if (e instanceof ErroHttp) responderErro(res, e.status, e.message);
          else responderErro(res, 500, String(e && e.message ? e.message : e));
        });
      } else {
        responderJson(res, 200, r);
      }
      return;
    }
    throw new ErroHttp(404, 'comando de controle desconhecido');
  };
}

module.exports = { criarControle, deLoopback };
