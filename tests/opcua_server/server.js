// An OPC UA server for the tests of the tag information fetch: the SCADA's
// items of a few tags, without message security and open to anonymous
// sessions, on the loopback port given.
//
//   node server.js --port PORT --pki FOLDER [--modules FOLDER]
//
// Prints "ready PORT" on standard output once it listens. It stops when its
// standard input closes (the test that started it is gone) and after ten
// minutes in any case.
"use strict";

// node-opcua writes its warnings with console.log: standard output carries
// only the ready line.
console.log = console.info = console.debug = console.error;

const path = require("path");

function option(name, fallback) {
  const i = process.argv.indexOf("--" + name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const modules = option("modules", null);
if (modules) module.paths.unshift(path.resolve(modules));
const { OPCUAServer } = require("node-opcua-server");
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");
const { Variant, DataType, VariantArrayType } = require("node-opcua-variant");

const port = Number(option("port", "0"));
const pki = path.resolve(option("pki", "pki"));

// Items per tag as the SCADA offers them. A tag's item left out is one the
// server does not know.
const plantTags = {
  FIC101: {
    Description: { dataType: DataType.String, value: "Boiler feed water" },
    HiValueLimit: { dataType: DataType.Double, value: 250.5 },
    LoValueLimit: { dataType: DataType.Double, value: -12.25 },
    Units: { dataType: DataType.String, value: "m3/h" },
  },
  // Blanks around texts, limits that are whole numbers.
  TI202: {
    Description: { dataType: DataType.String, value: "  冷却水 出口温度  " },
    HiValueLimit: { dataType: DataType.Double, value: 100.0 },
    LoValueLimit: { dataType: DataType.Double, value: 0 },
    Units: { dataType: DataType.String, value: " ℃ " },
  },
  // No unit item.
  PI303: {
    Description: { dataType: DataType.String, value: "Steam header pressure" },
    HiValueLimit: { dataType: DataType.Double, value: 1.6 },
    LoValueLimit: { dataType: DataType.Double, value: 0.0001 },
  },
  // Numbers of other types and sizes.
  KW404: {
    Description: { dataType: DataType.LocalizedText, value: { text: "Main incomer power", locale: "en" } },
    HiValueLimit: { dataType: DataType.Double, value: 1e20 },
    LoValueLimit: { dataType: DataType.Int32, value: -5000 },
    Units: { dataType: DataType.String, value: "kW" },
  },
  FL505: {
    Description: { dataType: DataType.String, value: "Tank level" },
    HiValueLimit: { dataType: DataType.Float, value: 0.1 },
    LoValueLimit: { dataType: DataType.Double, value: 0.00001 },
    Units: { dataType: DataType.String, value: "%" },
  },
  // A description longer than one chunk of an answer.
  BIG808: {
    Description: { dataType: DataType.String, value: "長".repeat(100000) },
    HiValueLimit: { dataType: DataType.Double, value: 1 },
    LoValueLimit: { dataType: DataType.Double, value: 0 },
    Units: { dataType: DataType.String, value: "-" },
  },
  // A unit the server knows but does not let anyone read.
  LK909: {
    Description: { dataType: DataType.String, value: "Locked unit" },
    HiValueLimit: { dataType: DataType.Double, value: 9 },
    LoValueLimit: { dataType: DataType.Double, value: 1 },
    Units: { dataType: DataType.String, value: "secret", unreadable: true },
  },
  // Items of other scalar types: date-times and truth values.
  SW110: {
    Description: { dataType: DataType.DateTime, value: new Date(Date.UTC(2024, 0, 5, 4, 30, 15)) },
    HiValueLimit: { dataType: DataType.Boolean, value: true },
    LoValueLimit: { dataType: DataType.Boolean, value: false },
    Units: { dataType: DataType.DateTime, value: new Date(Date.UTC(2024, 0, 4, 15, 0, 0)) },
  },
  // A limit that is an array of numbers.
  AR111: {
    Description: { dataType: DataType.String, value: "Array limit" },
    HiValueLimit: { dataType: DataType.Double, value: [1, 2], array: true },
    LoValueLimit: { dataType: DataType.Double, value: 0 },
    Units: { dataType: DataType.String, value: "-" },
  },
  // A limit with no value at all.
  NV606: {
    Description: { dataType: DataType.String, value: "Spare" },
    HiValueLimit: { dataType: DataType.Null, value: null },
    LoValueLimit: { dataType: DataType.Double, value: 0 },
    Units: { dataType: DataType.String, value: "-" },
  },
};

// A tag known only in a second namespace of the server's own.
const otherTags = {
  AI707: {
    Description: { dataType: DataType.String, value: "Second namespace" },
    HiValueLimit: { dataType: DataType.Double, value: 7 },
    LoValueLimit: { dataType: DataType.Double, value: 3 },
    Units: { dataType: DataType.String, value: "A" },
  },
};

function addTags(namespace, folder, tags) {
  for (const [tag, items] of Object.entries(tags)) {
    for (const [item, v] of Object.entries(items)) {
      const name = tag + "." + item;
      namespace.addVariable({
        componentOf: folder,
        browseName: name,
        nodeId: "s=" + name,
        dataType: v.dataType === DataType.Null ? "BaseDataType" : DataType[v.dataType],
        ...(v.array ? { valueRank: 1, arrayDimensions: [v.value.length] } : {}),
        value: new Variant({
          dataType: v.dataType,
          value: v.array ? Float64Array.from(v.value) : v.value,
          ...(v.array ? { arrayType: VariantArrayType.Array } : {}),
        }),
        ...(v.unreadable ? { accessLevel: "CurrentWrite", userAccessLevel: "CurrentWrite" } : {}),
      });
    }
  }
}

async function main() {
  // Both certificate stores in the folder given, none in the home folder.
  const serverCertificateManager = new OPCUACertificateManager({
    rootFolder: path.join(pki, "server"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const userCertificateManager = new OPCUACertificateManager({
    rootFolder: path.join(pki, "user"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const server = new OPCUAServer({
    port,
    host: "127.0.0.1",
    hostname: "127.0.0.1",
    securityPolicies: ["http://opcfoundation.org/UA/SecurityPolicy#None"],
    securityModes: [1], // MessageSecurityMode.None
    allowAnonymous: true,
    serverCertificateManager,
    userCertificateManager,
    disableDiscovery: true,
  });
  await server.initialize();
  const addressSpace = server.engine.addressSpace;
  const own = addressSpace.getOwnNamespace();
  const other = addressSpace.registerNamespace("urn:velmori:test:other");
  const objects = addressSpace.rootFolder.objects;
  addTags(own, own.addFolder(objects, { browseName: "Plant" }), plantTags);
  addTags(other, other.addFolder(objects, { browseName: "Other" }), otherTags);
  await server.start();
  process.stdout.write("ready " + server.endpoints[0].port + "\n");

  const stop = async () => {
    await server.shutdown(0);
    process.exit(0);
  };
  process.stdin.on("end", stop);
  process.stdin.on("error", stop);
  process.stdin.resume();
  setTimeout(stop, 10 * 60 * 1000).unref();
}

main().catch((e) => {
  process.stderr.write("opcua test server: " + (e && e.stack ? e.stack : e) + "\n");
  process.exit(1);
});
