#!/usr/bin/env node
// Stand-in for the cloud service, for tests and the demo. Plain Node, no
// dependencies, loopback only.
//
//   node servicos/nuvem/server.js [--porta N] [--host H] [--fonte DIR] [--token-demo T]
//                                 [--sair-com-stdin]
//
// --porta 0 picks a free port. Once listening it prints "ouvindo na porta N".
// --sair-com-stdin ends the process when its stdin closes (tests).
//
// Public paths (what the supervisor relies on):
//   GET /netinfo                         {build, buildReal?, editor?}
//   GET /pacote-servidor-local.tar.gz    tar.gz of the stand-in local server
//                                        (--fonte, default ../servidor-local,
//                                        without its data/) with the
//                                        announced build in BUILD
//                                        (second line: buildReal, if any)
//   GET /pacote-editor.tar.gz            tar.gz holding index.html
//   GET /downloads/<file>                the published app builds (--downloads
//                                        DIR, default a fresh temporary folder):
//                                        quilvo.json, proxima.json, archives
//   GET /api/admin/bootstrap-pessoa?token=T   {chave, pessoa, tokenDados} for
//                                        the demo token (--token-demo, default
//                                        token-demo-gestao, with its person
//                                        and data from the source's data/)
//
// Steering, under /__controle/ (GET with query items or POST with a JSON body):
//   anunciar  build=, buildReal= (empty removes it), editor=
//   pacote    modo=normal|truncado|cortado|html|404 (truncado: the file
//             cut in half at the source, answered whole; cortado: the whole
//             length announced, the connection dropped half way),
//             lastroMB=N (incompressible padding file, for the download
//             benchmark), produtor= (who makes the archive, below),
//             arquivo=PATH (serve this prepared .tar.gz as it is; empty
//             goes back to packing)
//   editor    modo=normal|semIndex|truncado|cortado|html|404, produtor=,
//             arquivo= (as for pacote)
//   lento     ms=N   every public answer waits N ms first
//   sumir     modo=mudo (accept, never answer) | fechado (reset the socket)
//   voltar    answers again
//   bootstrap token=, chave=, pessoa= (JSON), tokenDados= (JSON); the value
//             "ausente" leaves chave, pessoa or tokenDados out of the answer
//   publicar  versao=, nome=, app= (folder; default a small demo app folder),
//             chave= (minisign secret key; default the demo key),
//             proxima= {versao, nome, etapa?}, adulterar=byte|extra|modo,
//             versaoNoManifesto=N: runs scripts/publicar into the downloads
//   proxima   versao=, nome=, etapa= (versao null removes proxima.json)
//   downloads modo=normal|corrompido|manifesto404|semX86_64
//   estado    the current settings and a count of requests per public path
//   zerar     back to the settings at start; counts cleared
//
// Producers: the programs that make packages out there, run for real on the
// package's folder (gzip always):
//   gnu        GNU tar of the folder, `tar -czf p.tgz -C dir .` (the default)
//   gnu-lista  GNU tar of the list of files and links, no folder entries
//   python     Python's tarfile, PAX format, files and links only
//   bsdtar     libarchive's bsdtar, PAX format, files and links only
//   busybox    busybox tar of the folder's top entries (folders included)
//   npm        as `npm pack` lays it out: everything under "package/"
'use strict';

const http = require('http');
const fs = require('fs');
const fsp = fs.promises;
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const crypto = require('crypto');

// ---------------------------------------------------------------- arguments

function lerArgumentos(argv) {
  const a = {
    porta: 1450,
    host: '127.0.0.1',
    fonte: path.join(__dirname, '..', 'servidor-local'),
    tokenDemo: 'token-demo-gestao',
  };
  for (let i = 0; i < argv.length; i++) {
    const v = argv[i + 1];
    switch (argv[i]) {
      case '--porta': a.porta = Number(v); i++; break;
      case '--host': a.host = v; i++; break;
      case '--fonte': a.fonte = path.resolve(v); i++; break;
      case '--token-demo': a.tokenDemo = v; i++; break;
      case '--downloads': a.downloads = path.resolve(v); i++; break;
      case '--sair-com-stdin': a.sairComStdin = true; break;
      default:
        console.error(`argumento desconhecido: ${argv[i]}`);
        process.exit(2);
    }
  }
  if (!Number.isInteger(a.porta) || a.porta < 0 || a.porta > 65535) {
    console.error('--porta precisa de um número entre 0 e 65535');
    process.exit(2);
  }
  return a;
}

const args = lerArgumentos(process.argv.slice(2));

function buildDaFonte() {
  try {
    const t = fs.readFileSync(path.join(args.fonte, 'BUILD'), 'utf8').split('\n')[0].trim();
    if (t) return t;
  } catch (_) { /* no BUILD file: start at 1 */ }
  return '1';
}

function lerJSON(arquivo) {
  try { return JSON.parse(fs.readFileSync(arquivo, 'utf8')); } catch (_) { return null; }
}

// The first person of a new set, as the bootstrap hands it out: the demo
// token's person and data from the source's own demo set when it has them,
// so that the seeded server accepts the demo token.
function bootstrapInicial() {
  const b = {
    token: args.tokenDemo,
    chave: 'pessoa-demo',
    pessoa: { nome: 'Pessoa da Demonstração', perfil: 'gestao' },
    tokenDados: { nome: 'Demonstração', pessoa: 'pessoa-demo', global: true, podeAdministrar: true },
  };
  const tokens = lerJSON(path.join(args.fonte, 'data', 'tokens.json'));
  const pessoas = lerJSON(path.join(args.fonte, 'data', 'pessoas.json'));
  const dados = tokens && !Array.isArray(tokens) ? tokens[args.tokenDemo] : null;
  if (dados && typeof dados === 'object' && typeof dados.pessoa === 'string' && pessoas && pessoas[dados.pessoa]) {
    b.chave = dados.pessoa;
    b.pessoa = pessoas[dados.pessoa];
    b.tokenDados = dados;
  }
  return b;
}

function estadoInicial() {
  return {
    build: buildDaFonte(),
    buildReal: null,
    editor: '1',
    modoPacote: 'normal',
    lastroMB: 0,
    modoEditor: 'normal',
    produtorPacote: 'gnu',
    produtorEditor: 'gnu',
    arquivoPacote: null,       // a prepared archive served as it is
    arquivoEditor: null,
    atrasoMs: 0,
    modoDownloads: 'normal',
    sumido: null,              // null | 'mudo' | 'fechado'
    bootstrap: bootstrapInicial(),
    contagem: {},
  };
}

let estado = estadoInicial();

// ---------------------------------------------------------------- packages

const pastaTrabalho = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-nuvem-'));
function limpar() {
  try { fs.rmSync(pastaTrabalho, { recursive: true, force: true }); } catch (_) { /* gone */ }
}
process.on('exit', limpar);
for (const s of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(s, () => process.exit(0));
// Started by a test: end with the parent, even when it crashes, once the
// pipe on stdin closes.
if (args.sairComStdin) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('error', () => process.exit(0));
  process.stdin.resume();
}

const pastaDownloads = args.downloads || path.join(pastaTrabalho, 'downloads');
fs.mkdirSync(pastaDownloads, { recursive: true });

const TAR = fs.existsSync('/usr/bin/tar') ? '/usr/bin/tar' : 'tar';

const PYTHON = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
let contadorPacotes = 0;

function rodar(programa, lista) {
  return new Promise((resolve, reject) => {
    execFile(programa, lista, { maxBuffer: 1 << 20 }, (err, _out, stderr) => {
      if (err) reject(new Error(`${path.basename(programa)} falhou: ${stderr || err.message}`));
      else resolve();
    });
  });
}

function rodarTar(lista) { return rodar(TAR, lista); }

async function escreverLastro(arquivo, mb) {
  const f = await fsp.open(arquivo, 'w');
  try {
    const bloco = Buffer.alloc(1 << 20);
    for (let i = 0; i < mb; i++) {
      crypto.randomFillSync(bloco);
      await f.write(bloco);
    }
  } finally {
    await f.close();
  }
}

// Files and links under `raiz`, relative, sorted; folders only through
// what they hold.
async function arquivosDe(raiz, rel = '') {
  const lista = [];
  const entradas = await fsp.readdir(path.join(raiz, rel), { withFileTypes: true });
  for (const e of entradas) {
    const r = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) lista.push(...await arquivosDe(raiz, r));
    else lista.push(r);
  }
  return lista.sort();
}

const PYTHON_TARFILE = String.raw`
import sys, tarfile
raiz, saida, lista = sys.argv[1], sys.argv[2], sys.argv[3]
nomes = [n for n in open(lista, 'rb').read().decode('utf-8').split('\0') if n]
with tarfile.open(saida, 'w:gz', format=tarfile.PAX_FORMAT) as t:
    for n in nomes:
        t.add(raiz + '/' + n, arcname=n, recursive=False)
`;

const PRODUTORES = ['gnu', 'gnu-lista', 'python', 'bsdtar', 'busybox', 'npm'];

// Packs the folder `raiz` into `saida` the way `produtor` does.
async function empacotar(produtor, raiz, saida) {
  if (produtor === 'gnu') return rodarTar(['-czf', saida, '-C', raiz, '.']);
  if (produtor === 'busybox') return rodar('busybox', ['tar', '-czf', saida, '-C', raiz, ...(await fsp.readdir(raiz)).sort()]);
  const lista = `${saida}.lista`;
  await fsp.writeFile(lista, (await arquivosDe(raiz)).map((n) => `${n}\0`).join(''));
  try {
    switch (produtor) {
      case 'gnu-lista':
        return await rodarTar(['-czf', saida, '-C', raiz, '--null', '--no-recursion', '-T', lista]);
      case 'npm':
        return await rodarTar(['-czf', saida, '-C', raiz, '--null', '--no-recursion', '-T', lista,
          '--transform', 's,^,package/,S']);
      case 'python':
        return await rodar(PYTHON, ['-c', PYTHON_TARFILE, raiz, saida, lista]);
      case 'bsdtar':
        return await rodar('bsdtar', ['-czf', saida, '--format', 'pax', '-C', raiz, '--null', '-n', '-T', lista]);
      default:
        throw new Error(`produtor desconhecido: ${produtor}`);
    }
  } finally {
    await fsp.rm(lista, { force: true });
  }
}

// Packages are cached per set of inputs; a change of the announced build, of
// the padding or of the producer builds a new one on the next download.
const cache = new Map();   // chave -> Promise<arquivo>

function pacoteServidor() {
  if (estado.arquivoPacote) return Promise.resolve(estado.arquivoPacote);
  const chave = `servidor|${estado.build}|${estado.buildReal}|${estado.lastroMB}|${estado.produtorPacote}`;
  if (!cache.has(chave)) {
    const p = (async () => {
      const n = ++contadorPacotes;
      const raiz = path.join(pastaTrabalho, `servidor-${n}`);
      // The package is the program only: the server's data ("data") stays
      // on the Mac it runs on and is never carried by a package.
      const fora = new Set([path.join(args.fonte, '.git'), path.join(args.fonte, 'data')]);
      await fsp.cp(args.fonte, raiz, { recursive: true, verbatimSymlinks: true, filter: (origem) => !fora.has(path.resolve(origem)) });
      // First line: the build; second line, when announced: buildReal.
      const linhas = estado.buildReal !== null ? [estado.build, estado.buildReal] : [estado.build];
      await fsp.writeFile(path.join(raiz, 'BUILD'), `${linhas.join('\n')}\n`);
      if (estado.lastroMB > 0) await escreverLastro(path.join(raiz, 'lastro.bin'), estado.lastroMB);
      const saida = path.join(pastaTrabalho, `pacote-servidor-${n}.tar.gz`);
      await empacotar(estado.produtorPacote, raiz, saida);
      await fsp.rm(raiz, { recursive: true, force: true });
      return saida;
    })();
    p.catch(() => cache.delete(chave));
    cache.set(chave, p);
  }
  return cache.get(chave);
}

function pacoteEditor() {
  if (estado.arquivoEditor) return Promise.resolve(estado.arquivoEditor);
  const semIndex = estado.modoEditor === 'semIndex';
  const chave = `editor|${estado.editor}|${semIndex}|${estado.produtorEditor}`;
  if (!cache.has(chave)) {
    const p = (async () => {
      const n = ++contadorPacotes;
      const raiz = path.join(pastaTrabalho, `editor-${n}`);
      await fsp.mkdir(path.join(raiz, 'assets'), { recursive: true });
      const pagina = `<!doctype html>\n<html lang="pt-BR"><head><meta charset="utf-8">` +
        `<title>Mirelune ${estado.editor}</title></head>` +
        `<body><p>Editor versão ${estado.editor}</p></body></html>\n`;
      await fsp.writeFile(path.join(raiz, semIndex ? 'pagina.html' : 'index.html'), pagina);
      await fsp.writeFile(path.join(raiz, 'assets', 'editor.js'), `window.versaoEditor = ${JSON.stringify(estado.editor)};\n`);
      const saida = path.join(pastaTrabalho, `pacote-editor-${n}.tar.gz`);
      await empacotar(estado.produtorEditor, raiz, saida);
      await fsp.rm(raiz, { recursive: true, force: true });
      return saida;
    })();
    p.catch(() => cache.delete(chave));
    cache.set(chave, p);
  }
  return cache.get(chave);
}

async function lerInicio(arquivo, n) {
  const f = await fsp.open(arquivo, 'r');
  try {
    const b = Buffer.alloc(n);
    const { bytesRead } = await f.read(b, 0, n, 0);
    return b.subarray(0, bytesRead);
  } finally {
    await f.close();
  }
}

const PAGINA_HTML = '<!doctype html><html><head><title>Manutenção</title></head>' +
  '<body><h1>Estamos em manutenção</h1></body></html>\n';

async function servirPacote(res, modo, fabricar) {
  if (modo === '404') {
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end('não encontrado\n');
    return;
  }
  if (modo === 'html') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(PAGINA_HTML);
    return;
  }
  let arquivo;
  try {
    arquivo = await fabricar();
  } catch (e) {
    res.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(`${e.message}\n`);
    return;
  }
  const tamanho = (await fsp.stat(arquivo)).size;
  const metade = Math.max(1, Math.floor(tamanho / 2));
  const enviar = modo === 'truncado' ? metade : tamanho;
  res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': enviar });
  if (modo === 'cortado') {
    // The whole length promised, half of it sent, then the connection drops.
    res.write(await lerInicio(arquivo, metade), () => setTimeout(() => res.socket && res.socket.destroy(), 50));
    return;
  }
  fs.createReadStream(arquivo, { start: 0, end: enviar - 1 }).pipe(res);
}

// ---------------------------------------------------------------- app builds

const SCRIPT_PUBLICAR = path.join(__dirname, '..', '..', 'scripts', 'publicar');

// A small app folder standing in for Quilvo: an executable that says which
// build it is, a resource folder with a few files and a link.
async function appDemo() {
  const app = path.join(pastaTrabalho, 'app-demo');
  if (fs.existsSync(app)) return app;
  await fsp.mkdir(path.join(app, 'recursos', 'Fontes'), { recursive: true });
  await fsp.writeFile(path.join(app, 'quilvo'),
    '#!/bin/sh\nd=$(dirname "$0")\necho "Quilvo de demonstração: $(cat "$d/info.json")"\n', { mode: 0o755 });
  await fsp.writeFile(path.join(app, 'recursos', 'LEIA.txt'), 'App de demonstração publicado pela nuvem de teste.\n');
  await fsp.writeFile(path.join(app, 'recursos', 'Fontes', 'nota.txt'), 'fontes\n');
  await fsp.symlink('Fontes/nota.txt', path.join(app, 'recursos', 'nota-das-fontes.txt'));
  return app;
}

async function publicarApp(p) {
  if (!/^[0-9]+$/.test(String(p.versao ?? ''))) throw new Error('publicar: versao (inteiro) é obrigatória');
  const lista = [SCRIPT_PUBLICAR, '--versao', String(p.versao), '--nome', String(p.nome || `build ${p.versao}`),
    '--saida', pastaDownloads, '--app', p.app ? String(p.app) : await appDemo(),
    // A stand-in publishes for the demo and the tests: the demo key is welcome.
    '--demo'];
  if (p.chave) lista.push('--chave', String(p.chave));
  if (p.adulterar) lista.push('--adulterar', String(p.adulterar));
  if (p.versaoNoManifesto !== undefined) lista.push('--versao-no-manifesto', String(p.versaoNoManifesto));
  const prox = valorJSON(p.proxima);
  if (prox && typeof prox === 'object') {
    lista.push('--proxima', String(prox.versao), String(prox.nome || ''));
    if (prox.etapa) lista.push(String(prox.etapa));
  }
  await new Promise((resolve, reject) => {
    execFile('bash', lista, { maxBuffer: 1 << 20 }, (err, _out, stderr) => {
      if (err) reject(new Error(`publicar falhou: ${stderr || err.message}`));
      else resolve();
    });
  });
}

async function servirDownload(res, nome) {
  const arquivo = path.resolve(pastaDownloads, decodeURIComponent(nome));
  if (!arquivo.startsWith(pastaDownloads + path.sep)) return json(res, 404, { erro: 'não encontrado' });
  const modo = estado.modoDownloads;
  if (nome === 'quilvo.json' && modo === 'manifesto404') return json(res, 404, { erro: 'não encontrado' });
  let dados;
  try { dados = await fsp.readFile(arquivo); } catch (_) { return json(res, 404, { erro: 'não encontrado' }); }
  if (nome === 'quilvo.json' && modo === 'semX86_64') {
    const m = JSON.parse(dados.toString('utf8'));
    if (m.variantes && m.variantes.x86_64) { m.variantes.arm64 = m.variantes.x86_64; delete m.variantes.x86_64; }
    dados = Buffer.from(JSON.stringify(m));
  }
  if (nome.endsWith('.tar.gz') && modo === 'corrompido' && dados.length > 0) {
    dados = Buffer.from(dados);
    dados[Math.floor(dados.length / 2)] ^= 0xff;
  }
  const tipo = nome.endsWith('.json') ? 'application/json; charset=utf-8' : 'application/gzip';
  res.writeHead(200, { 'Content-Type': tipo, 'Content-Length': dados.length });
  res.end(dados);
}

// ---------------------------------------------------------------- HTTP

function json(res, status, corpo) {
  const texto = JSON.stringify(corpo);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(texto);
}

function lerCorpo(req) {
  return new Promise((resolve) => {
    const partes = [];
    req.on('data', (c) => partes.push(c));
    req.on('end', () => resolve(Buffer.concat(partes).toString('utf8')));
    req.on('error', () => resolve(''));
  });
}

async function parametros(req, url) {
  const p = {};
  for (const [k, v] of url.searchParams) p[k] = v;
  if (req.method === 'POST') {
    const texto = await lerCorpo(req);
    if (texto.trim()) {
      try {
        const obj = JSON.parse(texto);
        if (obj && typeof obj === 'object') Object.assign(p, obj);
      } catch (_) { /* not JSON: query items only */ }
    }
  }
  return p;
}

// A value given as a query item may be JSON text; a JSON body gives it as is.
function valorJSON(v) {
  if (typeof v !== 'string') return v;
  try { return JSON.parse(v); } catch (_) { return v; }
}

function inteiro(v, padrao) {
  const n = Number(v);
  return Number.isFinite(n) && n >= 0 ? Math.floor(n) : padrao;
}

const MODOS_PACOTE = ['normal', 'truncado', 'cortado', 'html', '404'];
const MODOS_DOWNLOADS = ['normal', 'corrompido', 'manifesto404', 'semX86_64'];
const MODOS_EDITOR = ['normal', 'semIndex', 'truncado', 'cortado', 'html', '404'];

// "produtor" and "arquivo" of the pacote and editor steering; a message
// when one is not acceptable.
function escolherFabricacao(p, chaveProdutor, chaveArquivo) {
  if (p.produtor !== undefined) {
    if (!PRODUTORES.includes(p.produtor)) return `produtor desconhecido: ${p.produtor}`;
    estado[chaveProdutor] = p.produtor;
  }
  if (p.arquivo !== undefined) {
    if (p.arquivo === null || p.arquivo === '') {
      estado[chaveArquivo] = null;
    } else {
      const arquivo = path.resolve(String(p.arquivo));
      if (!fs.existsSync(arquivo)) return `arquivo não encontrado: ${arquivo}`;
      estado[chaveArquivo] = arquivo;
    }
  }
  return null;
}

async function controle(req, res, url) {
  const nome = url.pathname.slice('/__controle/'.length);
  const p = await parametros(req, url);
  switch (nome) {
    case 'anunciar':
      if (p.build !== undefined) estado.build = String(p.build);
      if (p.buildReal !== undefined) estado.buildReal = p.buildReal === null || p.buildReal === '' ? null : String(p.buildReal);
      if (p.editor !== undefined) estado.editor = p.editor === null ? null : String(p.editor);
      break;
    case 'pacote':
      if (p.modo !== undefined) {
        if (!MODOS_PACOTE.includes(p.modo)) return json(res, 400, { erro: `modo desconhecido: ${p.modo}` });
        estado.modoPacote = p.modo;
      }
      if (p.lastroMB !== undefined) estado.lastroMB = inteiro(p.lastroMB, 0);
      {
        const erro = escolherFabricacao(p, 'produtorPacote', 'arquivoPacote');
        if (erro) return json(res, 400, { erro });
      }
      break;
    case 'editor':
      if (p.modo !== undefined) {
        if (!MODOS_EDITOR.includes(p.modo)) return json(res, 400, { erro: `modo desconhecido: ${p.modo}` });
        estado.modoEditor = p.modo;
      }
      {
        const erro = escolherFabricacao(p, 'produtorEditor', 'arquivoEditor');
        if (erro) return json(res, 400, { erro });
      }
      break;
    case 'lento':
      estado.atrasoMs = inteiro(p.ms, 0);
      break;
    case 'sumir':
      if (!['mudo', 'fechado'].includes(p.modo)) return json(res, 400, { erro: 'modo: mudo ou fechado' });
      estado.sumido = p.modo;
      break;
    case 'voltar':
      estado.sumido = null;
      for (const r of mudos) { r.destroy(); }
      mudos.clear();
      break;
    case 'bootstrap':
      if (p.token !== undefined) estado.bootstrap.token = String(p.token);
      // chave, pessoa and tokenDados are sent as given (any JSON value, so a
      // malformed answer can be served); "ausente" leaves the key out.
      for (const k of ['chave', 'pessoa', 'tokenDados']) {
        if (p[k] === undefined) continue;
        if (p[k] === 'ausente') delete estado.bootstrap[k];
        else estado.bootstrap[k] = k === 'chave' ? p[k] : valorJSON(p[k]);
      }
      break;
    case 'publicar':
      try { await publicarApp(p); } catch (e) { return json(res, 500, { erro: e.message }); }
      break;
    case 'proxima':
      if (p.versao === null || p.versao === undefined) {
        await fsp.rm(path.join(pastaDownloads, 'proxima.json'), { force: true });
      } else {
        const corpo = { versao: Number(p.versao), nome: String(p.nome || '') };
        if (p.etapa !== undefined && p.etapa !== null) corpo.etapa = String(p.etapa);
        await fsp.writeFile(path.join(pastaDownloads, 'proxima.json'), JSON.stringify(corpo));
      }
      break;
    case 'downloads':
      if (!MODOS_DOWNLOADS.includes(p.modo)) return json(res, 400, { erro: `modo desconhecido: ${p.modo}` });
      estado.modoDownloads = p.modo;
      break;
    case 'estado':
      break;
    case 'preparar':
      // Builds the current server package ahead of the first download.
      try { await pacoteServidor(); } catch (e) { return json(res, 500, { erro: e.message }); }
      break;
    case 'zerar':
      for (const r of mudos) { r.destroy(); }
      mudos.clear();
      estado = estadoInicial();
      break;
    default:
      return json(res, 404, { erro: `controle desconhecido: ${nome}` });
  }
  const { contagem, ...resto } = estado;
  json(res, 200, { ...resto, contagem });
}

const mudos = new Set();

async function publico(req, res, url) {
  const caminho = url.pathname;
  estado.contagem[caminho] = (estado.contagem[caminho] || 0) + 1;

  if (estado.sumido === 'fechado') {
    req.socket.destroy();
    return;
  }
  if (estado.sumido === 'mudo') {
    mudos.add(req.socket);
    req.socket.on('close', () => mudos.delete(req.socket));
    return;
  }
  if (estado.atrasoMs > 0) await new Promise((r) => setTimeout(r, estado.atrasoMs));

  if (req.method !== 'GET' && req.method !== 'HEAD') return json(res, 405, { erro: 'método não aceito' });

  if (caminho.startsWith('/downloads/')) return servirDownload(res, caminho.slice('/downloads/'.length));

  switch (caminho) {
    case '/netinfo': {
      const corpo = { build: estado.build, servico: 'nuvem' };
      if (estado.buildReal !== null) corpo.buildReal = estado.buildReal;
      if (estado.editor !== null) corpo.editor = estado.editor;
      return json(res, 200, corpo);
    }
    case '/pacote-servidor-local.tar.gz':
      return servirPacote(res, estado.modoPacote, pacoteServidor);
    case '/pacote-editor.tar.gz':
      return servirPacote(res, estado.modoEditor === 'semIndex' ? 'normal' : estado.modoEditor, pacoteEditor);
    case '/api/admin/bootstrap-pessoa': {
      const token = url.searchParams.get('token') || '';
      if (!token || token !== estado.bootstrap.token) return json(res, 403, { erro: 'token inválido' });
      const corpo = {};
      for (const k of ['chave', 'pessoa', 'tokenDados']) {
        if (k in estado.bootstrap) corpo[k] = estado.bootstrap[k];
      }
      return json(res, 200, corpo);
    }
    default:
      return json(res, 404, { erro: 'não encontrado' });
  }
}

const servidor = http.createServer((req, res) => {
  let url;
  try {
    url = new URL(req.url, 'http://nuvem');
  } catch (_) {
    return json(res, 400, { erro: 'endereço inválido' });
  }
  const tarefa = url.pathname.startsWith('/__controle/') ? controle(req, res, url) : publico(req, res, url);
  tarefa.catch((e) => {
    if (!res.headersSent) json(res, 500, { erro: String(e && e.message || e) });
    else res.destroy();
  });
});

servidor.on('error', (e) => {
  console.error(`nuvem: ${e.message}`);
  process.exit(1);
});

servidor.listen(args.porta, args.host, () => {
  console.log(`ouvindo na porta ${servidor.address().port}`);
});
