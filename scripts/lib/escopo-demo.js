#!/usr/bin/env node
'use strict';
// Writes a production-sized demo scope into a stand-in server's data folder
// (produtoras.json, nucleos.json, projetos.json): the demo set's own
// producers, núcleos and projects plus more of each, some inactive, some
// archived, a few projects without producer or núcleo. Usage:
//   node scripts/lib/escopo-demo.js <servidor>/data
const fs = require('fs');
const path = require('path');

const pasta = process.argv[2];
if (!pasta) {
  console.error('uso: escopo-demo.js PASTA_DE_DADOS');
  process.exit(2);
}

const produtoras = [
  { id: 'prod-aurora', nome: 'Aurora Filmes', ativo: true },
  { id: 'prod-mangue', nome: 'Mangue Produções', ativo: true },
  { id: 'prod-serra', nome: 'Serra Alta Conteúdo', ativo: false },
  { id: 'prod-farol', nome: 'Farol Audiovisual', ativo: true },
  { id: 'prod-cerrado', nome: 'Cerrado Imagens', ativo: true },
];
const nucleos = [
  { id: 'nuc-centro', nome: 'Núcleo Centro', ativo: true },
  { id: 'nuc-c27', nome: 'C27', ativo: true },
  { id: 'nuc-litoral', nome: 'Litoral', ativo: false },
  { id: 'nuc-dramaturgia', nome: 'Dramaturgia', ativo: true },
  { id: 'nuc-jornalismo', nome: 'Jornalismo', ativo: true },
];
const p = (id, nome, produtoraId, nucleoId, arquivado = false) => {
  const r = { id, nome };
  if (produtoraId) r.produtoraId = produtoraId;
  if (nucleoId) r.nucleoId = nucleoId;
  r.arquivado = arquivado;
  return r;
};
const projetos = [
  p('proj-mare', 'Maré Alta', 'prod-aurora', 'nuc-centro'),
  p('proj-sertao', 'Sertão Azul', 'prod-aurora'),
  p('proj-travessia', 'A Travessia', 'prod-mangue', 'nuc-c27'),
  p('proj-cidade', 'Cidade Submersa', 'prod-mangue', 'nuc-centro', true),
  p('proj-vento', 'Vento Norte'),
  p('proj-ilha', 'Ilha das Garças', 'prod-aurora', 'nuc-dramaturgia'),
  p('proj-noturno', 'Curta Noturno', 'prod-farol', 'nuc-c27'),
  p('proj-ensaio', 'Ensaio Geral', 'prod-farol', 'nuc-dramaturgia'),
  p('proj-final', 'Produção Final', 'prod-farol', 'nuc-centro'),
  p('proj-acai', 'Série Açaí', 'prod-cerrado', 'nuc-jornalismo'),
  p('proj-ipe', 'Ipê Amarelo', 'prod-cerrado', null, true),
  p('proj-jornal', 'Jornal da Manhã', 'prod-cerrado', 'nuc-jornalismo'),
  p('proj-rio', 'Rio Abaixo', 'prod-serra', 'nuc-litoral', true),
  p('proj-piloto', 'Piloto sem título', null, 'nuc-c27'),
];

for (const [nome, valor] of [['produtoras.json', produtoras], ['nucleos.json', nucleos], ['projetos.json', projetos]]) {
  const alvo = path.join(pasta, nome);
  const temp = `${alvo}.tmp-${process.pid}`;
  fs.writeFileSync(temp, `${JSON.stringify(valor, null, 2)}\n`);
  fs.renameSync(temp, alvo);
}
