// Validates one .gltf or .glb file with the Khronos glTF validator and prints the error and
// warning counts and the messages as JSON. External resources are read only from the asset's
// own folder.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = path.resolve(process.argv[2]);
const folder = path.dirname(file);

function readBeside(uri) {
    const target = path.resolve(folder, decodeURIComponent(uri));
    if (path.dirname(target) !== folder)
        return Promise.reject(new Error('outside the asset folder: ' + uri));
    return fs.promises.readFile(target).then((data) => new Uint8Array(data));
}

validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    externalResourceFunction: readBeside,
}).then((report) => {
    const messages = report.issues.messages
        .filter((m) => m.severity <= 1)
        .map((m) => `${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''}: ${m.message}`);
    console.log(JSON.stringify({
        errors: report.issues.numErrors,
        warnings: report.issues.numWarnings,
        messages: messages,
    }));
}, (error) => {
    console.error(String(error));
    process.exit(2);
});
