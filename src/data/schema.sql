-- The catalogue of version 1: ten tables. Created once by zelmora-criar-banco, which then brings it to the
-- newest version (data/catalogversion.*); the program never creates these tables.
CREATE TABLE cadcd (
  "código" INTEGER PRIMARY KEY AUTOINCREMENT,
  numero_cd TEXT, data DATE, titulo TEXT NOT NULL, artista TEXT, tipo TEXT, conteudo TEXT,
  genero TEXT, direcao TEXT, classificacao TEXT, idioma TEXT, ano TEXT, duracao TEXT,
  dist TEXT, comentario TEXT);
CREATE TABLE livros (
  "código" INTEGER PRIMARY KEY AUTOINCREMENT,
  data DATE, isbn TEXT, titulo TEXT NOT NULL, autor TEXT, editora TEXT, genero TEXT,
  idioma TEXT, paginas TEXT, ano TEXT, comentarios TEXT);
CREATE TABLE arquivos (
  nomearq TEXT, titulocd TEXT, LocalArq TEXT, tamanho TEXT, criacao DATE,
  tipomidia TEXT, tipodados TEXT, comentarios TEXT);
CREATE INDEX arquivos_titulocd ON arquivos (titulocd);
CREATE TABLE cdartista (artista TEXT);
CREATE TABLE cddist (dist TEXT);
CREATE TABLE cdgenero (genero TEXT);
CREATE TABLE cddiretor (diretor TEXT);
CREATE TABLE livautor (autor TEXT);
CREATE TABLE liveditora (editora TEXT);
CREATE TABLE livgenero (genero TEXT);
