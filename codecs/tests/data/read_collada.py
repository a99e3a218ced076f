"""Loads a COLLADA document with pycollada and prints what it found as JSON: geometries with
their primitives (kind, count, inputs, indices), positions, materials, effects, images and the
node tree with the geometry instances and their material bindings. Holes of <polygons> are read
from the XML as well (pycollada reads only plain <p> elements)."""
import json
import sys
import xml.etree.ElementTree as ET

import collada


def colour_or_texture(value):
    if isinstance(value, collada.material.Map):
        return {'image': value.sampler.surface.image.id, 'texcoord': value.texcoord}
    if value is None:
        return None
    return [float(v) for v in value]


def primitive_of(prim, xml_prims):
    kind = type(prim).__name__
    inputs = []
    for semantic, entries in prim.sources.items():
        for offset, sem, source, set_, _ in entries:
            inputs.append([int(offset), sem, source, None if set_ is None else int(set_)])
    inputs.sort()
    out = {'kind': kind, 'count': len(prim), 'material': prim.material, 'inputs': inputs,
           'indices': [int(i) for i in prim.indices.flatten()]}
    if hasattr(prim, 'vcounts'):
        out['vcount'] = [int(v) for v in prim.vcounts]
    return out


def holes_of(root, geometry_id, version_ns):
    """Per <ph> of the geometry's <polygons>: the face's indices and each hole's."""
    out = []
    for geo in root.iter('{%s}geometry' % version_ns):
        if geo.get('id') != geometry_id:
            continue
        for polygons in geo.iter('{%s}polygons' % version_ns):
            for ph in polygons.findall('{%s}ph' % version_ns):
                face = [int(v) for v in ph.find('{%s}p' % version_ns).text.split()]
                holes = [[int(v) for v in h.text.split()] for h in ph.findall('{%s}h' % version_ns)]
                out.append({'p': face, 'h': holes})
    return out


def node_of(node):
    out = {'name': node.xmlnode.get('name') if node.xmlnode is not None else None,
           'transforms': [type(t).__name__ for t in node.transforms], 'children': [], 'geometries': []}
    for child in node.children:
        if isinstance(child, collada.scene.Node):
            out['children'].append(node_of(child))
        elif isinstance(child, collada.scene.GeometryNode):
            out['geometries'].append({
                'url': child.geometry.id,
                'bindings': [{'symbol': m.symbol, 'target': m.target.id,
                              'inputs': [[a, b, int(c)] for a, b, c in m.inputs]} for m in child.materials]})
    out['matrix'] = [float(v) for v in node.matrix.flatten()]
    out['reports'] = []
    if node.xmlnode is not None:
        for technique in node.xmlnode.findall('c:extra/c:technique', NS_OF[0]):
            for rep in technique.iter():
                if rep.tag.endswith('}rep'):
                    out['reports'].append([rep.get('key'), rep.get('val')])
    return out


NS_OF = [None]


def extra_bumps(root, ns, effect_id):
    """The bump entries of an effect's extra techniques: profile, bumptype, texcoord."""
    out = []
    for effect in root.iter('{%s}effect' % ns):
        if effect.get('id') != effect_id:
            continue
        for technique in effect.iter('{%s}technique' % ns):
            bump = technique.find('{%s}bump' % ns)
            if bump is not None and technique.get('profile') is not None:
                texture = bump.find('{%s}texture' % ns)
                out.append([technique.get('profile'), bump.get('bumptype'),
                            texture.get('texcoord') if texture is not None else None])
    return out


def image_sources(root, ns):
    out = {}
    for image in root.iter('{%s}image' % ns):
        init = image.find('{%s}init_from' % ns)
        if init is not None:
            ref = init.find('{%s}ref' % ns)
            out[image.get('id')] = (ref if ref is not None else init).text
    return out


def main():
    doc = collada.Collada(sys.argv[1])
    root = ET.parse(sys.argv[1]).getroot()
    version_ns = root.tag[1:root.tag.index('}')]
    NS_OF[0] = {'c': version_ns}
    result = {'version': root.get('version'), 'geometries': [], 'materials': [], 'effects': [], 'images': []}
    for g in doc.geometries:
        positions = []
        vertices = None
        for prim in g.primitives:
            if 'VERTEX' in prim.sources and prim.sources['VERTEX']:
                vertices = prim.sources['VERTEX'][0][4]
        if vertices is not None:
            positions = [float(v) for v in vertices.data.flatten()]
        result['geometries'].append({'id': g.id, 'name': g.name, 'positions': positions,
                                     'primitives': [primitive_of(p, None) for p in g.primitives],
                                     'holes': holes_of(root, g.id, version_ns)})
    for m in doc.materials:
        result['materials'].append({'id': m.id, 'name': m.name, 'effect': m.effect.id})
    for e in doc.effects:
        result['effects'].append({
            'id': e.id, 'shading': e.shadingtype, 'diffuse': colour_or_texture(e.diffuse),
            'specular': colour_or_texture(e.specular), 'transparent': colour_or_texture(e.transparent),
            'transparency': e.transparency, 'opaque': e.opaque_mode, 'reflectivity': e.reflectivity,
            'reflective': colour_or_texture(e.reflective), 'bump': colour_or_texture(e.bumpmap),
            'extraBumps': extra_bumps(root, version_ns, e.id)})
    sources = image_sources(root, version_ns)
    for i in doc.images:
        result['images'].append({'id': i.id, 'path': i.path, 'source': sources.get(i.id)})
    asset = root.find('{%s}asset' % version_ns)
    result['author'] = asset.findtext('{%s}contributor/{%s}author' % (version_ns, version_ns))
    result['tool'] = asset.findtext('{%s}contributor/{%s}authoring_tool' % (version_ns, version_ns))
    unit = asset.find('{%s}unit' % version_ns)
    result['unit'] = [unit.get('name'), float(unit.get('meter'))] if unit is not None else None
    scene = root.find('{%s}library_visual_scenes/{%s}visual_scene' % (version_ns, version_ns))
    result['sceneName'] = scene.get('name') if scene is not None else None
    result['scene'] = doc.scene.id if doc.scene is not None else None
    result['nodes'] = [node_of(n) for n in doc.scene.nodes] if doc.scene is not None else []
    # Every placed mesh with its world-space triangle count, through pycollada's binding.
    result['bound'] = [sum(len(p) for p in bg.primitives()) for bg in doc.scene.objects('geometry')] \
        if doc.scene is not None else []
    print(json.dumps(result))


main()
