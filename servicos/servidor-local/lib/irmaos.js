'use strict';
// Other Quilvos of the set, played on loopback for tests and demos: each
// sibling is a small listener of its own on 127.0.0.1 that answers
// "/netinfo" (after a delay of its own), or a silent one that accepts
// connections and never answers.
const http = require('http');

function criarIrmaos(registrar) {
  let ouvintes = [];

  function fecharTodos() {
    for (const o of ouvintes) {
      for (const c of o.conexoes) c.destroy();
      o.servidor.close();
    }
    ouvintes = [];
  }

  function ouvir(def) {
    return new Promise((resolve, reject) => {
      const conexoes = new Set();
      const servidor = http.createServer((req, res) => {
        if (def.mudo) return; // accepted, never answered
        const responder = () => {
          if (res.destroyed) return;
          const caminho = (req.url || '').split('?')[0];
          const corpo = caminho === '/netinfo'
            ? JSON.stringify({ ok: true, nome: def.rotulo, euSou: def.nodeId })
            : JSON.stringify({ erro: 'rota desconhecida' });
          res.writeHead(caminho === '/netinfo' ? 200 : 404, {
            'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store',
          });
          res.end(corpo);
        };
        if (def.atrasoMs > 0) setTimeout(responder, def.atrasoMs);
        else responder();
      });
      servidor.on('connection', (c) => {
        conexoes.add(c);
        c.on('close', () => conexoes.delete(c));
      });
      servidor.on('error', reject);
      servidor.listen(0, '127.0.0.1', () => resolve({ servidor, conexoes, porta: servidor.address().port }));
    });
  }

  // Replaces the siblings by `lista` (their definitions as the control
  // channel gives them); resolves to their QuilvoInfo records.
  async function definir(lista) {
    fecharTodos();
    const registros = [];
    for (let i = 0; i < lista.length; i++) {
      const d = lista[i] && typeof lista[i] === 'object' ? lista[i] : {};
      const def = {
        nodeId: typeof d.nodeId === 'string' ? d.nodeId : `quilvo-irmao-${i + 1}`,
        rotulo: typeof d.rotulo === 'string' ? d.rotulo : `irmao-${i + 1}`,
        atrasoMs: Number(d.atrasoMs) || 0,
        mudo: d.mudo === true,
      };
      const o = await ouvir(def);
      ouvintes.push(o);
      registros.push({
        nodeId: def.nodeId,
        url: `http://127.0.0.1:${o.porta}`,
        rotulo: def.rotulo,
        preferido: d.preferido === true,
        fixado: false,
        temCertificado: d.temCertificado === true,
        certUrl: typeof d.certUrl === 'string' ? d.certUrl : '',
      });
    }
    if (lista.length) registrar(`— ${lista.length} Quilvo(s) irmão(s) em loopback —`);
    return registros;
  }

  return { definir, fecharTodos };
}

module.exports = { criarIrmaos };
