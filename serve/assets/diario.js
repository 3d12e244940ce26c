"use strict";
// The Runs screen on the run journal: every run on record (with the runs this server has under
// way), one run's record and its printed lines in a table that sorts and filters by employee and
// concept, a line's explanation, the comparison with another run, reprint, and revert after a
// confirmation that names what will be taken back; the downloads of the list, the filtered lines,
// a comparison and their pictures. Uses $, getJson, post, download, watch and show of app.js.

const lineColumns = [
  ["empleado", "Empleado"], ["nombre", "Apellidos y nombre"], ["concepto", "Concepto"],
  ["descripcion", "Descripción"], ["factor", "Factor"], ["slrant", "Salario ant."],
  ["slract", "Salario act."], ["horas", "Horas"], ["pagado", "Pagado"], ["total", "Total"],
  ["reajuste", "Reajuste"],
];
const numberColumns = new Set(["factor", "slrant", "slract", "horas", "pagado", "total", "reajuste"]);
let journal = [];       // the journal's runs, newest first
let opened = null;      // the run on screen: its record
let compared = null;    // the comparison on screen: its two runs (antes, despues)
let lineQuery = { orden: "empleado", desc: false, desde: 0 };
const linesPerPage = 100;

function money(n) {
  return Number(n).toLocaleString("es", { maximumFractionDigits: 2 });
}

function runPeriod(r) {
  return r.tipo + " / " + r.clase + " — " + r.ano + "/" + r.mes + "/" + r.prd;
}

function cell(tr, text, numeric) {
  const td = document.createElement("td");
  td.textContent = text;
  if (numeric) td.className = "num";
  tr.append(td);
  return td;
}

function button(text, onClick, title) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  if (title) b.title = title;
  b.addEventListener("click", onClick);
  return b;
}

async function loadJournal() {
  $("j-error").textContent = "";
  let data;
  try {
    data = await getJson("/api/diario");
  } catch (e) {
    $("j-error").textContent = "No se pudo leer el diario de corridas: " + e.message;
    return;
  }
  journal = data.corridas;
  showLive(data.en_curso);
  showJournal();
}

function showLive(live) {
  const list = $("j-en-curso");
  list.replaceChildren();
  $("j-caja-en-curso").hidden = live.length === 0;
  for (const v of live) {
    const li = document.createElement("li");
    li.textContent = "Corrida " + runPeriod(v) + ": " + (phaseNames[v.fase] || v.fase) + " ";
    li.append(button("Ver", () => { watch(v.id); show(v.paginas > 0 ? "vista" : "progreso", true); }));
    list.append(li);
  }
}

function showJournal() {
  const status = $("j-estado").value;
  const body = $("tabla-diario").querySelector("tbody");
  body.replaceChildren();
  let shown = 0;
  for (const r of journal) {
    if (status && r.estado !== status) continue;
    shown += 1;
    const tr = document.createElement("tr");
    cell(tr, String(r.numero), true);
    cell(tr, r.estado + (r.nota ? " (" + r.nota + ")" : ""));
    cell(tr, runPeriod(r));
    cell(tr, r.inicio);
    cell(tr, r.usuario);
    cell(tr, r.procesados + " de " + r.leidos, true);
    cell(tr, String(r.lineas), true);
    cell(tr, String(r.novedades), true);
    cell(tr, money(r.valor), true);
    cell(tr, money(r.horas), true);
    const td = cell(tr, "");
    td.append(button("Abrir", () => openRun(r.numero), "Abrir la corrida " + r.numero));
    body.append(tr);
  }
  $("j-vacio").hidden = shown > 0;
}

async function openRun(numero) {
  $("j-error").textContent = "";
  try {
    opened = await getJson("/api/diario/" + numero);
  } catch (e) {
    $("j-error").textContent = e.message;
    return;
  }
  const r = opened;
  $("j-detalle").hidden = false;
  $("j-titulo").textContent = "Corrida " + r.numero + ": " + runPeriod(r);
  const facts = [
    ["Estado", r.estado + (r.nota ? " (" + r.nota + ")" : "")], ["Usuario", r.usuario],
    ["Inicio", r.inicio], ["Fin", r.fin], ["Conceptos", r.conceptos],
    ["Empleados", r.procesados + " procesados de " + r.leidos + " leídos, " + r.impresos + " impresos"],
    ["Líneas", String(r.lineas)], ["Novedades", r.novedades + " (" + r.vigentes + " aún en NVN)"],
    ["Valor", money(r.valor)], ["Horas", money(r.horas)], ["Mensaje", r.mensaje || "-"],
    ["Preparada por", r.preparada_por || "-"],
  ];
  if (r.decidida_por) {
    facts.push([r.estado === "rechazada" ? "Rechazada por" : "Aprobada por", r.decidida_por + " (" + r.decidida + ")"]);
  }
  if (r.motivo) facts.push(["Motivo", r.motivo]);
  const dl = $("j-datos");
  dl.replaceChildren();
  for (const [k, v] of facts) {
    const dt = document.createElement("dt");
    dt.textContent = k;
    const dd = document.createElement("dd");
    dd.textContent = v;
    dl.append(dt, dd);
  }
  $("j-reimprimir").disabled = !r.tiene_reporte;
  const rights = (me && me.derechos) || {};
  $("j-aprobar").hidden = !(r.pendiente && rights.aprobar);
  $("j-rechazar").hidden = !(r.pendiente && rights.aprobar);
  $("j-revertir").hidden = !rights.revertir;
  $("j-decision").textContent = r.pendiente ? "Pendiente de aprobación: sus novedades no están en NVN." : "";
  $("j-revertir").disabled = !r.revertible;
  $("j-revertir").title = r.revertible ? "" : r.no_revertible;
  const other = $("j-otra");
  const runs = journal.filter((x) => x.numero !== r.numero && x.accion === "corrida" && x.tiene_reporte);
  fillOptions(other, runs.map((x) => [String(x.numero), x.numero + ": " + runPeriod(x) + " (" + x.estado + ")"]));
  $("j-comparar").disabled = runs.length === 0 || !r.tiene_reporte;
  $("j-diferencias").hidden = true;
  $("j-explicacion").hidden = true;
  $("j-empleado").value = "";
  $("j-concepto").value = "";
  lineQuery = { orden: "empleado", desc: false, desde: 0 };
  $("j-caja-lineas").hidden = !r.tiene_reporte;
  if (r.tiene_reporte) await loadLines();
  $("j-titulo").focus();
}

async function loadLines() {
  const q = new URLSearchParams({
    empleado: $("j-empleado").value.trim(), concepto: $("j-concepto").value.trim(),
    orden: lineQuery.orden, desde: String(lineQuery.desde),
  });
  if (lineQuery.desc) q.set("desc", "si");
  let data;
  try {
    data = await getJson("/api/diario/" + opened.numero + "/lineas?" + q.toString());
  } catch (e) {
    $("j-lineas-nota").textContent = e.message;
    return;
  }
  const head = $("tabla-lineas").querySelector("thead tr");
  head.replaceChildren();
  for (const [key, text] of lineColumns) {
    const th = document.createElement("th");
    th.setAttribute("aria-sort", key === lineQuery.orden ? (lineQuery.desc ? "descending" : "ascending") : "none");
    th.append(button(text + (key === lineQuery.orden ? (lineQuery.desc ? " ▼" : " ▲") : ""), () => {
      lineQuery.desc = lineQuery.orden === key ? !lineQuery.desc : false;
      lineQuery.orden = key;
      lineQuery.desde = 0;
      loadLines().then(() => head.querySelector("th[aria-sort]:not([aria-sort='none']) button").focus());
    }, "Ordenar por " + text));
    head.append(th);
  }
  head.append(document.createElement("th"));
  const body = $("tabla-lineas").querySelector("tbody");
  body.replaceChildren();
  for (const l of data.lineas) {
    const tr = document.createElement("tr");
    for (const [key] of lineColumns) cell(tr, numberColumns.has(key) ? money(l[key]) : l[key], numberColumns.has(key));
    const td = cell(tr, "");
    td.append(button("Explicar", () => explain(l.empleado, l.concepto),
      "Explicar la línea de " + l.empleado + ", concepto " + l.concepto));
    body.append(tr);
  }
  const last = Math.min(data.desde + data.lineas.length, data.filtradas);
  $("j-lineas-nota").textContent = data.filtradas === 0 ? "Ninguna línea con ese filtro." :
    "Líneas " + (data.desde + 1) + " a " + last + " de " + data.filtradas +
    (data.filtradas !== data.total ? " (de " + data.total + " en total)" : "");
  $("j-previas").disabled = data.desde === 0;
  $("j-siguientes").disabled = last >= data.filtradas;
}

async function explain(empleado, concepto) {
  const box = $("j-explicacion");
  box.hidden = false;
  $("j-explicacion-titulo").textContent = "Explicación: empleado " + empleado + ", concepto " + concepto;
  $("j-explicacion-texto").textContent = "Calculando…";
  $("j-explicacion-titulo").focus();
  box.scrollIntoView({ block: "start" });
  try {
    const q = new URLSearchParams({ empleado, concepto });
    const data = await getJson("/api/diario/" + opened.numero + "/explicacion?" + q.toString());
    $("j-explicacion-texto").textContent = data.texto;
    box.scrollIntoView({ block: "start" });
  } catch (e) {
    $("j-explicacion-texto").textContent = e.message;
  }
}

async function compare() {
  const other = $("j-otra").value;
  if (!other) return;
  const box = $("j-diferencias");
  box.hidden = false;
  $("j-diferencias-resumen").textContent = "Comparando…";
  let d;
  try {
    d = await getJson("/api/diario/" + other + "/diferencias/" + opened.numero);
  } catch (e) {
    $("j-diferencias-resumen").textContent = e.message;
    return;
  }
  compared = d;
  $("j-diferencias-resumen").textContent = "Corrida " + d.antes + " frente a corrida " + d.despues + ": " +
    d.cambios.length + " líneas distintas, " + d.sin_cambio + " iguales; reajuste total " +
    money(d.total_antes) + " → " + money(d.total_despues) + ".";
  const body = $("tabla-diferencias").querySelector("tbody");
  body.replaceChildren();
  const kinds = { agregada: "Agregada", quitada: "Quitada", cambiada: "Cambiada" };
  for (const c of d.cambios) {
    const tr = document.createElement("tr");
    cell(tr, kinds[c.cambio] || c.cambio);
    cell(tr, c.empleado);
    cell(tr, c.nombre);
    cell(tr, c.concepto);
    cell(tr, c.antes ? money(c.antes.reajuste) : "-", true);
    cell(tr, c.despues ? money(c.despues.reajuste) : "-", true);
    body.append(tr);
  }
  $("j-diferencias-resumen").focus();
  box.scrollIntoView({ block: "start" });
}

async function askRevert() {
  let what;
  try {
    what = await getJson("/api/diario/" + opened.numero + "/revertir");
  } catch (e) {
    $("j-error").textContent = e.message;
    return;
  }
  $("r-texto").textContent = what.texto;
  $("r-confirmar").dataset.vigentes = String(what.vigentes);
  $("r-resultado").textContent = "";
  $("r-motivo").value = "";
  $("r-confirmar").hidden = false;
  $("confirmar-reversion").showModal();
  $("r-cancelar").focus();
}

async function revert() {
  const numero = opened.numero;
  try {
    const done = await post("/api/diario/" + numero + "/revertir",
                            { vigentes: $("r-confirmar").dataset.vigentes, motivo: $("r-motivo").value.trim() });
    $("r-resultado").textContent = done.texto;
    $("r-confirmar").hidden = true;
  } catch (e) {
    $("r-resultado").textContent = e.message;
  }
  await loadJournal();
  await openRun(numero);
  $("r-cancelar").focus();
}

async function approve() {
  const numero = opened.numero;
  try {
    const done = await post("/api/diario/" + numero + "/aprobar");
    $("j-error").textContent = "";
    await loadJournal();
    await openRun(numero);
    $("j-decision").textContent = done.texto;
  } catch (e) {
    $("j-error").textContent = e.message;
  }
}

async function reject(event) {
  event.preventDefault();
  const numero = opened.numero;
  try {
    const done = await post("/api/diario/" + numero + "/rechazar", { motivo: $("re-motivo").value.trim() });
    $("rechazo").close();
    $("re-motivo").value = "";
    $("j-error").textContent = "";
    await loadJournal();
    await openRun(numero);
    $("j-decision").textContent = done.texto;
  } catch (e) {
    $("re-error").textContent = e.message;
  }
}

async function reprint(event) {
  event.preventDefault();
  const fields = { destino: $("ri-destino").value, copias: $("ri-copias").value };
  if (fields.destino === "impresora") fields.impresora = $("ri-impresora").value;
  try {
    const started = await post("/api/diario/" + opened.numero + "/reimprimir", fields);
    $("reimprimir").close();
    watch(started.id);
    show("progreso", true);
  } catch (e) {
    $("ri-error").textContent = e.message;
  }
}

function openReprint() {
  $("ri-error").textContent = "";
  $("ri-titulo").textContent = "Reimprimir la corrida " + opened.numero;
  fillOptions($("ri-impresora"), [...$("impresora").options].map((o) => [o.value, o.textContent]));
  $("ri-caja-impresora").hidden = $("ri-destino").value !== "impresora";
  $("reimprimir").showModal();
}

// The lines' filter and order as the table shows them, for a download of them all.
function linesFilter() {
  const q = new URLSearchParams({
    empleado: $("j-empleado").value.trim(), concepto: $("j-concepto").value.trim(), orden: lineQuery.orden,
  });
  if (lineQuery.desc) q.set("desc", "si");
  return q.toString();
}

// A download of the Runs screen; a failure is said under the lines.
function fetchFile(path, name) {
  $("j-descarga-error").textContent = "";
  download(path, name).catch((e) => { $("j-descarga-error").textContent = e.message; });
}

function initDownloads() {
  $("j-lista-xlsx").addEventListener("click", () => {
    download("/api/diario.xlsx", "corridas.xlsx").catch((e) => { $("j-error").textContent = e.message; });
  });
  const run = () => "/api/diario/" + opened.numero;
  const base = () => "corrida-" + opened.numero;
  $("j-lineas-xlsx").addEventListener("click", () => fetchFile(run() + "/lineas.xlsx?" + linesFilter(), base() + "-lineas.xlsx"));
  $("j-lineas-csv").addEventListener("click", () => fetchFile(run() + "/lineas-es.csv?" + linesFilter(), base() + "-lineas.csv"));
  $("j-grafico").addEventListener("click", () => fetchFile(run() + "/grafico.svg", base() + "-grafico.svg"));
  const pair = () => "/api/diario/" + compared.antes + "/diferencias/" + compared.despues;
  const pairName = () => "corridas-" + compared.antes + "-" + compared.despues;
  $("j-diferencias-xlsx").addEventListener("click", () => fetchFile(pair() + ".xlsx", pairName() + ".xlsx"));
  $("j-diferencias-grafico").addEventListener("click", () => fetchFile(pair() + "/grafico.svg", pairName() + "-grafico.svg"));
}

function initJournal() {
  initDownloads();
  $("j-estado").addEventListener("change", showJournal);
  $("j-actualizar").addEventListener("click", loadJournal);
  $("j-filtrar").addEventListener("submit", (e) => { e.preventDefault(); lineQuery.desde = 0; loadLines(); });
  $("j-previas").addEventListener("click", () => { lineQuery.desde = Math.max(0, lineQuery.desde - linesPerPage); loadLines(); });
  $("j-siguientes").addEventListener("click", () => { lineQuery.desde += linesPerPage; loadLines(); });
  $("j-comparar").addEventListener("click", compare);
  $("j-revertir").addEventListener("click", askRevert);
  $("j-aprobar").addEventListener("click", approve);
  $("j-rechazar").addEventListener("click", () => { $("re-error").textContent = ""; $("rechazo").showModal(); });
  $("form-rechazo").addEventListener("submit", reject);
  $("re-cancelar").addEventListener("click", () => $("rechazo").close());
  $("r-confirmar").addEventListener("click", revert);
  $("r-cancelar").addEventListener("click", () => $("confirmar-reversion").close());
  $("j-reimprimir").addEventListener("click", openReprint);
  $("form-reimprimir").addEventListener("submit", reprint);
  $("ri-cancelar").addEventListener("click", () => $("reimprimir").close());
  $("ri-destino").addEventListener("change", () => { $("ri-caja-impresora").hidden = $("ri-destino").value !== "impresora"; });
}

document.addEventListener("DOMContentLoaded", initJournal);
