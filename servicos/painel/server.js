#!/usr/bin/env node
// Stand-in for the panel service ("Painel"), for tests and the demo. Plain
// Node, no dependencies, loopback only.
//
//   node servicos/painel/server.js [--porta N] [--host H] [--sair-com-stdin]
//                                  [--gerar MS]
//
// --porta 0 picks a free port. Once listening it prints "ouvindo na porta N".
// --gerar MS sends a terminal batch every MS milliseconds (the demo).
//
// The session is a cookie ("painel_sessao") set by POST entrar. The paths
// that clients append to the base address (entrar, sair, the live streams,
// the conversation posts, the notes) are matched by their ending, so a base
// address with a path of its own ("http://h:p/painel") works; the JSON reads
// live at the root ("/api/..."). Every other GET is the dashboard page.
// See servicos/README.md for the paths and the control channel.
'use strict';

const http = require('http');
const crypto = require('crypto');

function lerArgumentos(argv) {
  const a = { porta: 1460, host: '127.0.0.1', gerar: 0 };
  for (let i = 0; i < argv.length; i++) {
    const v = argv[i + 1];
    switch (argv[i]) {
      case '--porta': a.porta = Number(v); i++; break;
      case '--host': a.host = v; i++; break;
      case '--gerar': a.gerar = Number(v); i++; break;
      case '--sair-com-stdin': a.sairComStdin = true; break;
      default:
        console.error(`argumento desconhecido: ${argv[i]}`);
        process.exit(2);
    }
  }
  return a;
}
const args = lerArgumentos(process.argv.slice(2));

// ------------------------------------------------------------------ state

function estadoInicial() {
  return {
    tokens: {
      'token-demo-gestao': { nome: 'Ana Demo', papel: 'admin' },
      'token-demo-set': { nome: 'Bruno Demo', papel: 'leitura' },
    },
    sessoes: new Map(),          // id -> { nome, papel, mac }
    falhas: [],                  // times of refused logins (429 after 5 a minute)
    limiteFalhas: 5,
    painelEstado: {
      codigo: '2.4.0',
      pontas: [
        { chave: 'web', nome: 'Web', versao: '2.4.0' },
        { chave: 'servidor', nome: 'Servidor', versao: '2.3.9' },
        { chave: 'app', nome: 'App' },
      ],
    },
    pendencias: [
      { chave: 'p1', quem: 'voce', titulo: 'Revisar a pauta de amanhã', porque: 'A IA terminou a proposta e espera o seu ok.', peso: 'alto', acao: { abrir: 'pd:p1' } },
      { chave: 'p2', quem: 'voce', titulo: 'Escolher a trilha da abertura', porque: '', peso: 'medio', acao: { abrir: 'pd:p2' } },
      { chave: 'p3', quem: 'ia', titulo: 'Corrigindo o contador do ensaio', porque: 'Testes rodando.', peso: 'medio' },
    ],
    terminal: [],                // every line sent, the last 1000 kept
    proximoId: 1,
    conversas: [],               // newest first: { id, titulo, falas, respondendo }
    anotacoes: [],
    passoMs: 400,                // pace of a scripted answer
    respostas: {},               // canned answers: "METODO sufixo" -> { status, corpo, tipo, vezes }
    travado: false,
    pendentes: [],
    requisicoes: [],
  };
}
let st = estadoInicial();
const terminais = new Set();     // open terminal streams
const paineis = new Set();       // open panel streams
let geracao = null;              // timer of --gerar / control "gerar"
let derrubada = null;            // timer of control "derrubar" with intervaloMs

// ------------------------------------------------------------------ helpers

function json(res, status, obj, extra = {}) {
  const corpo = Buffer.from(JSON.stringify(obj));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': corpo.length, ...extra });
  res.end(corpo);
}

function lerCorpo(req) {
  return new Promise((resolve) => {
    const partes = [];
    let tamanho = 0;
    req.on('data', (c) => { tamanho += c.length; if (tamanho < 4 * 1024 * 1024) partes.push(c); });
    req.on('end', () => resolve(Buffer.concat(partes).toString('utf8')));
    req.on('error', () => resolve(''));
  });
}

function cookies(req) {
  const r = {};
  for (const p of (req.headers.cookie || '').split(';')) {
    const i = p.indexOf('=');
    if (i > 0) r[p.slice(0, i).trim()] = p.slice(i + 1).trim();
  }
  return r;
}

function sessaoDe(req) {
  const id = cookies(req).painel_sessao;
  return id ? st.sessoes.get(id) : undefined;
}

function escapar(t) {
  return String(t).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

function agoraIso() { return new Date().toISOString(); }

// ------------------------------------------------------------------ live streams

function abrirStream(res, conjunto) {
  res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache' });
  res.write(': ola\n\n');
  conjunto.add(res);
  res.on('close', () => conjunto.delete(res));
}

function paraTodos(conjunto, texto) {
  for (const r of conjunto) r.write(texto);
}

function novasLinhas(n, modelo) {
  const tipos = ['cmd', 'saida', 'le', 'edita', 'ia', 'saida'];
  const r = [];
  for (let i = 0; i < n; i++) {
    const id = st.proximoId++;
    const tipo = modelo?.tipo || tipos[id % tipos.length];
    const textos = {
      cmd: `$ npm test -- --grep ensaio-${id}`,
      saida: `ok ${id} - contador do ensaio para no zero`,
      le: `src/ensaio/contador-${id % 7}.js`,
      edita: `src/ensaio/contador-${id % 7}.js (+3 −1)`,
      ia: `Li o contador: o intervalo zera antes de parar (${id}).`,
    };
    r.push({ id, em: agoraIso(), tipo, texto: modelo?.texto ?? textos[tipo] ?? `linha ${id}`, erro: tipo === 'saida' && id % 11 === 0 });
  }
  return r;
}

function mandarLinhas(linhas) {
  st.terminal.push(...linhas);
  if (st.terminal.length > 1000) st.terminal.splice(0, st.terminal.length - 1000);
  paraTodos(terminais, `data: ${JSON.stringify(linhas)}\n\n`);
}

function anunciarConversa(dados) {
  paraTodos(paineis, `event: conversa\ndata: ${JSON.stringify(dados)}\n\n`);
}

// A batch of `lote` lines every `intervaloMs`; with `total`, stops after that many lines.
function gerar(intervaloMs, lote, total) {
  if (geracao) clearInterval(geracao);
  geracao = null;
  let enviadas = 0;
  if (intervaloMs > 0) {
    geracao = setInterval(() => {
      const n = total ? Math.min(lote || 3, total - enviadas) : (lote || 3);
      mandarLinhas(novasLinhas(n));
      enviadas += n;
      if (total && enviadas >= total) { clearInterval(geracao); geracao = null; }
    }, intervaloMs);
  }
}

// ------------------------------------------------------------------ conversation

function conversaPorId(id) { return st.conversas.find((c) => c.id === id); }

function respondendoAgora() { return st.conversas.find((c) => c.respondendo); }

// The scripted answer: the AI's message grows step by step, then gets its text
// and a proposal. Each step is announced on the panel stream.
function responder(conversa, pergunta) {
  const fala = { de: 'ia', texto: '', passos: [], em: agoraIso(), custo: 0 };
  conversa.falas.push(fala);
  conversa.respondendo = true;
  anunciarConversa({ id: conversa.id, respondendo: 'ia' });
  const passos = ['lendo src/ensaio', 'procurando "contador"', 'lendo src/ensaio/contador.js', 'escrevendo a resposta'];
  let i = 0;
  const passo = () => {
    if (!conversa.respondendo) return;
    if (i < passos.length) {
      fala.passos.push(passos[i++]);
      mandarLinhas(novasLinhas(1, { tipo: 'ia', texto: `${passos[i - 1]}…` }));
      anunciarConversa({ id: conversa.id, respondendo: 'ia' });
      conversa.timer = setTimeout(passo, st.passoMs);
      return;
    }
    fala.texto = `O contador mora em **src/ensaio/contador.js**. Sobre "${pergunta}": ele zera o intervalo antes de parar, ` +
      'por isso o último segundo some. Dá para guardar isso como pedido.';
    fala.custo = 0.0123;
    fala.em = agoraIso();
    fala.proposta = { tipo: 'pedido', titulo: 'Parar o contador sem perder o último segundo', texto: 'Zerar o intervalo só depois de parar o contador.', sigla: 'EN-7' };
    conversa.respondendo = false;
    conversa.timer = null;
    anunciarConversa({ id: conversa.id });
  };
  conversa.timer = setTimeout(passo, st.passoMs);
}

function conversaNaResposta(c) {
  return { id: c.id, titulo: c.titulo, respondendo: !!c.respondendo, falas: c.falas };
}

// ------------------------------------------------------------------ dashboard

function pagina(req, res, url) {
  const s = sessaoDe(req);
  const j = url.searchParams.get('j');
  const html = `<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Painel</title>
<style>body{font-family:sans-serif;background:#15171c;color:#eee;padding:40px}code{color:#8cf}</style></head>
<body><h1>Painel do Varkelo</h1>
<p>Quem entrou: <strong id="quem">${s ? escapar(s.nome) : 'ninguém'}</strong>${s ? ` <span id="papel">(${escapar(s.papel)})</span>` : ''}</p>
<p>Vista pedida: <code id="j">${j === null ? '' : escapar(j)}</code></p>
</body></html>`;
  const corpo = Buffer.from(html);
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': corpo.length });
  res.end(corpo);
}

// ------------------------------------------------------------------ public routes

function termina(caminho, sufixo) { return caminho === '/' + sufixo || caminho.endsWith('/' + sufixo); }

async function publico(req, res, url) {
  const caminho = url.pathname;
  const corpoTexto = req.method === 'POST' ? await lerCorpo(req) : '';
  let corpo = corpoTexto;
  try { corpo = corpoTexto ? JSON.parse(corpoTexto) : corpoTexto; } catch { /* form bodies stay text */ }
  // The token of an entry is never kept (only whether the form carried one).
  const guardado = termina(caminho, 'entrar') ? { comToken: /(^|&)token=./.test(corpoTexto) } : corpo;
  st.requisicoes.push({ metodo: req.method, caminho, query: url.search, tipo: req.headers['content-type'] || '',
    corpo: guardado, comCookie: !!cookies(req).painel_sessao, papel: (sessaoDe(req) || {}).papel || null });
  if (st.requisicoes.length > 500) st.requisicoes.shift();

  if (st.travado) { st.pendentes.push(res); return; }

  // Canned answers by method and path ending, before anything else.
  for (const [chave, r] of Object.entries(st.respostas)) {
    const [metodo, sufixo] = chave.split(' ');
    if (metodo === req.method && (caminho === sufixo || caminho.endsWith(sufixo))) {
      if (r.vezes !== undefined && --r.vezes <= 0) delete st.respostas[chave];
      const dados = r.corpo === undefined ? '' : (typeof r.corpo === 'string' ? r.corpo : JSON.stringify(r.corpo));
      res.writeHead(r.status, { 'Content-Type': r.tipo || 'application/json' });
      res.end(dados);
      return;
    }
  }

  const s = sessaoDe(req);
  const admin = s && s.papel === 'admin';

  if (req.method === 'POST') {
    if (termina(caminho, 'entrar')) {
      const agora = Date.now();
      st.falhas = st.falhas.filter((t) => agora - t < 60000);
      if (st.falhas.length >= st.limiteFalhas) return json(res, 429, { erro: 'muitas tentativas' });
      const token = new URLSearchParams(typeof corpoTexto === 'string' ? corpoTexto : '').get('token') || '';
      const dados = st.tokens[token];
      if (!dados) { st.falhas.push(agora); return json(res, 401, { erro: 'token inválido' }); }
      const id = crypto.randomBytes(18).toString('hex');
      st.sessoes.set(id, { nome: dados.nome, papel: dados.papel, mac: !!dados.mac });
      return json(res, 200, { ok: true }, { 'Set-Cookie': `painel_sessao=${id}; Path=/; HttpOnly; SameSite=Lax` });
    }
    if (termina(caminho, 'sair')) {
      const id = cookies(req).painel_sessao;
      if (id) st.sessoes.delete(id);
      return json(res, 200, { ok: true }, { 'Set-Cookie': 'painel_sessao=; Path=/; Max-Age=0' });
    }
    if (!s) return json(res, 401, { erro: 'sem sessão' });
    if (!admin) return json(res, 403, { erro: 'só admin' });
    if (termina(caminho, 'api/conversa/parar')) {
      const c = respondendoAgora();
      if (c) {
        clearTimeout(c.timer);
        c.respondendo = false;
        const f = c.falas[c.falas.length - 1];
        if (f && !f.texto) { f.texto = 'Parei aqui, como você pediu.'; f.erro = true; }
        anunciarConversa({ id: c.id });
      }
      return json(res, 200, { ok: true });
    }
    if (termina(caminho, 'api/conversa')) {
      const texto = corpo && typeof corpo.texto === 'string' ? corpo.texto.trim() : '';
      if (!texto) return json(res, 400, { erro: 'A pergunta veio vazia.' });
      if (respondendoAgora()) return json(res, 409, { erro: 'A IA ainda está respondendo.' });
      let c = typeof corpo.id === 'string' ? conversaPorId(corpo.id) : undefined;
      if (!c) {
        c = { id: 'c' + crypto.randomBytes(4).toString('hex'), titulo: texto.slice(0, 60), falas: [] };
        st.conversas.unshift(c);
      }
      c.falas.push({ de: 'voce', texto, em: agoraIso() });
      responder(c, texto);
      return json(res, 202, { id: c.id });
    }
    if (termina(caminho, 'api/anotacoes')) {
      const id = 'n' + (st.anotacoes.length + 1);
      st.anotacoes.push({ id, ...(typeof corpo === 'object' ? corpo : {}) });
      return json(res, 201, { id });
    }
    return json(res, 404, { erro: 'não existe' });
  }

  if (req.method !== 'GET') return json(res, 405, { erro: 'método não aceito' });

  if (termina(caminho, 'api/terminal/ao-vivo')) {
    if (!admin) return json(res, s ? 403 : 401, { erro: 'só admin' });
    return abrirStream(res, terminais);
  }
  if (termina(caminho, 'api/ao-vivo')) {
    if (!admin) return json(res, s ? 403 : 401, { erro: 'só admin' });
    return abrirStream(res, paineis);
  }
  if (caminho.startsWith('/api/')) {
    if (caminho === '/api/eu') {
      if (!s) return json(res, 401, { erro: 'sem sessão' });
      return json(res, 200, { nome: s.nome, mac: s.mac, papel: s.papel });
    }
    if (!s) return json(res, 401, { erro: 'sem sessão' });
    if (caminho === '/api/estado') return json(res, 200, st.painelEstado);
    if (!admin) return json(res, 403, { erro: 'só admin' });
    if (caminho === '/api/pendencias') return json(res, 200, { itens: st.pendencias });
    if (caminho === '/api/terminal') return json(res, 200, { linhas: st.terminal.slice(-200) });
    if (caminho === '/api/conversas') {
      const r = respondendoAgora();
      return json(res, 200, { ...(r ? { respondendo: r.id } : {}), itens: st.conversas.map((c) => ({ id: c.id, titulo: c.titulo })) });
    }
    if (caminho === '/api/conversa') {
      const c = conversaPorId(url.searchParams.get('id'));
      if (!c) return json(res, 404, { erro: 'conversa não encontrada' });
      return json(res, 200, conversaNaResposta(c));
    }
    return json(res, 404, { erro: 'não existe' });
  }
  return pagina(req, res, url);
}

// ------------------------------------------------------------------ control channel

async function controle(req, res, url) {
  const nome = url.pathname.slice('/__controle/'.length);
  let c = {};
  if (req.method === 'POST') {
    try { c = JSON.parse((await lerCorpo(req)) || '{}'); } catch { return json(res, 400, { erro: 'JSON inválido' }); }
  }
  switch (nome) {
    case 'tokens': st.tokens = { ...st.tokens, ...c }; break;     // { token: {nome, papel, mac} | null }
    case 'estado-painel': st.painelEstado = c; break;              // the /api/estado object as given
    case 'pendencias': st.pendencias = c.itens ?? []; break;       // the itens list as given
    case 'terminal':                                               // { linhas: [...] } or { n, tipo?, texto? }
      if (Array.isArray(c.linhas)) mandarLinhas(c.linhas);
      else mandarLinhas(novasLinhas(c.n || 1, c));
      break;
    case 'bruto': {                                                // raw text to a stream: { fluxo: "terminal"|"painel", texto, repetir? }
      const alvo = c.fluxo === 'painel' ? paineis : terminais;
      const texto = c.repetir ? String(c.texto).repeat(c.repetir) : String(c.texto);
      paraTodos(alvo, texto);
      break;
    }
    case 'evento': anunciarConversa(c); break;                     // a "conversa" event as given
    case 'gerar': gerar(c.intervaloMs || 0, c.lote || 3, c.total || 0); break;
    case 'derrubar': {                                             // closes the open streams; intervaloMs repeats it
      const fechar = () => { for (const r of [...terminais, ...paineis]) r.destroy(); };
      if (derrubada) clearInterval(derrubada);
      derrubada = null;
      if (c.intervaloMs) derrubada = setInterval(fechar, c.intervaloMs);
      else fechar();
      break;
    }
    case 'conversas': {                                            // { itens: [{id,titulo,falas,respondendo}] } as given
      for (const x of st.conversas) clearTimeout(x.timer);
      st.conversas = c.itens ?? [];
      break;
    }
    case 'ritmo': st.passoMs = c.passoMs ?? 400; break;
    case 'responder': {                                            // { metodo?, caminho, status, corpo?, tipo?, vezes? }; status null clears
      const chave = `${c.metodo || 'GET'} ${c.caminho}`;
      if (c.status === null || c.status === undefined) delete st.respostas[chave];
      else st.respostas[chave] = { status: c.status, corpo: c.corpo, tipo: c.tipo, vezes: c.vezes };
      break;
    }
    case 'travar':
      st.travado = !!c.ativo;
      if (!st.travado) { for (const r of st.pendentes) json(r, 503, { erro: 'destravado' }); st.pendentes = []; }
      break;
    case 'esquecer-sessoes': st.sessoes.clear(); break;
    case 'limite-falhas': st.limiteFalhas = c.n ?? 5; st.falhas = []; break;
    case 'requisicoes/limpar': st.requisicoes = []; break;
    case 'restaurar': {
      for (const x of st.conversas) clearTimeout(x.timer);
      for (const r of [...terminais, ...paineis]) r.destroy();
      gerar(0);
      if (derrubada) clearInterval(derrubada);
      derrubada = null;
      st = estadoInicial();
      break;
    }
    case 'requisicoes': return json(res, 200, { ok: true, requisicoes: st.requisicoes });
    case 'estado':
      return json(res, 200, { ok: true, pid: process.pid, sessoes: st.sessoes.size, terminais: terminais.size, paineis: paineis.size,
        gerando: !!geracao, anotacoes: st.anotacoes, conversas: st.conversas.map(conversaNaResposta), linhas: st.terminal.length, pendentes: st.pendentes.length });
    default: return json(res, 404, { erro: `comando desconhecido: ${nome}` });
  }
  return json(res, 200, { ok: true });
}

// ------------------------------------------------------------------ server

const servidor = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://painel.invalid');
  const loopback = ['127.0.0.1', '::1', '::ffff:127.0.0.1'].includes(req.socket.remoteAddress);
  const feito = url.pathname.startsWith('/__controle/')
    ? (loopback ? controle(req, res, url) : Promise.resolve(json(res, 403, { erro: 'só loopback' })))
    : publico(req, res, url);
  feito.catch((e) => { console.error(e); if (!res.headersSent) json(res, 500, { erro: String(e) }); });
});
servidor.keepAliveTimeout = 5000;
servidor.listen(args.porta, args.host, () => {
  console.log(`ouvindo na porta ${servidor.address().port}`);
  if (args.gerar > 0) gerar(args.gerar, 3);
});
servidor.on('error', (e) => { console.error(e.message); process.exit(1); });
const sair = () => { for (const r of [...terminais, ...paineis]) r.destroy(); process.exit(0); };
process.on('SIGTERM', sair);
process.on('SIGINT', sair);
if (args.sairComStdin) { process.stdin.on('end', sair); process.stdin.on('close', sair); process.stdin.resume(); }
