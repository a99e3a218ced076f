// Reads a scene layer package with loaders.gl and prints one JSON summary: every node reached
// from the root through the node pages, with its children, the vertex count and feature ids
// the geometry loader finds and the attribute values the attribute loader reads.
//
// Usage: node read_slpk.mjs <package.slpk>
import {readFileSync} from 'node:fs';
import {load, parse} from '@loaders.gl/core';
import {I3SAttributeLoader, I3SContentLoader, I3SLoader, parseSLPKArchive} from '@loaders.gl/i3s';
import {DataViewReadableFile} from '@loaders.gl/zip';

const bytes = readFileSync(process.argv[2]);
// A fresh ArrayBuffer: the file's own buffer may be a slice of a larger pool.
const buffer = new ArrayBuffer(bytes.length);
new Uint8Array(buffer).set(bytes);
const archive = await parseSLPKArchive(new DataViewReadableFile(new DataView(buffer)));

const BASE = 'http://package/layers/0';
async function fetchFromArchive(url) {
  const path = (url.startsWith(BASE) ? url.slice(BASE.length) : url).replace(/^\//, '');
  const response = new Response(await archive.getFile(path, 'http'));
  // Node pages and nodes resolve against the URL of the response they came from.
  Object.defineProperty(response, 'url', {value: url});
  return response;
}

function valueType(info) {
  if (Object.prototype.hasOwnProperty.call(info, 'objectIds')) return 'Oid32';
  return info.attributeValues ? info.attributeValues.valueType : '';
}

const tileset = await load(BASE, I3SLoader, {fetch: fetchFromArchive});
const nodes = {};
const queue = [tileset.nodePages.rootIndex];
while (queue.length > 0) {
  const id = queue.shift();
  const tile = await tileset.nodePagesTile.formTileFromNodePages(id);
  const children = tile.children.map((c) => Number(c.id));
  queue.push(...children);
  const node = {children};
  if (tile.contentUrl) {
    const geometry = await (await fetchFromArchive(tile.contentUrl)).arrayBuffer();
    // Without the texture: the archive's path guesses for textures leave out "0.bin".
    const content = await parse(geometry, I3SContentLoader, {
      i3s: {_tileOptions: {...tile, textureUrl: undefined}, _tilesetOptions: tileset}
    });
    node.vertexCount = content.vertexCount;
    node.featureIds = [...new Set(Array.from(content.featureIds, Number))].sort((a, b) => a - b);
    node.attributes = {};
    for (let i = 0; i < tile.attributeUrls.length; ++i) {
      const info = tileset.attributeStorageInfo[i];
      const data = await (await fetchFromArchive(tile.attributeUrls[i])).arrayBuffer();
      const values = await parse(data, I3SAttributeLoader, {attributeName: info.name, attributeType: valueType(info)});
      node.attributes[info.name] = Array.from(values[info.name], (v) => (typeof v === 'string' ? v.replace(/\0$/, '') : v));
    }
  }
  nodes[id] = node;
}
console.log(JSON.stringify({name: tileset.name, rootIndex: tileset.nodePages.rootIndex, nodes}));
