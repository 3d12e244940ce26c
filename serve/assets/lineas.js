"use strict";
// A run's printed lines on the Runs screen: found by a search (a name, part of an employee's or a
// concept's code) and a concept, shown as compact rows or as totals per concept or per employee,
// with the totals of what was found below them; a line's explanation opens beside its row, in
// words and rounded figures, the exact figures one click further. The comparison with another run
// or with now (a dry run of the period, nothing written) marks every column that changed; the
// run's and the comparison's pictures are drawn on the page and print alone. Uses $, api,
// getJson, download, fillOptions of app.js, the figures of formato.js and `opened`, `journal`,
// `cell`, `button`, `runPeriod` of diario.js.

const lineColumns = [
  ["empleado", "Empleado"], ["nombre", "Apellidos y nombre"], ["concepto", "Concepto"],
  ["descripcion", "Descripción"], ["factor", "Factor", fmtRate], ["slrant", "Salario hora ant.", fmtRate],
  ["slract", "Salario hora act.", fmtRate], ["horas", "Horas pagadas", fmtHours],
  ["pagado", "Pagado", fmtMoney], ["total", "Total", fmtMoney], ["reajuste", "Reajuste", fmtMoney],
];
// The columns of a comparison: every figure the comparison looks at.
const diffColumns = [
  ["factor", "Factor", fmtRate], ["slrant", "Salario hora ant.", fmtRate],
  ["slract", "Salario hora act.", fmtRate], ["horant", "Horas antes", fmtHours],
  ["horact", "Horas después", fmtHours], ["horas", "Horas pagadas", fmtHours],
  ["pagado", "Pagado", fmtMoney], ["total", "Total", fmtMoney], ["reajuste", "Reajuste", fmtMoney],
];
const sumColumns = {
  concepto: [["codigo", "Concepto"], ["nombre", "Descripción"]],
  empleado: [["codigo", "Empleado"], ["nombre", "Apellidos y nombre"]],
};
const sumFigures = [
  ["lineas", "Líneas", fmtCount], ["horas", "Horas pagadas", fmtHours], ["pagado", "Pagado", fmtMoney],
  ["total", "Total", fmtMoney], ["reajuste", "Reajuste", fmtMoney],
];
const linesPerPage = 100;
let lineQuery = { vista: "lineas", orden: "empleado", desc: false, desde: 0 };
let compared = null;  // the comparison on screen: { path, file }
let explained = null; // the explanation's row and the button that opened it

// The search as the form holds it, with the view and the order.
function searchFields(withPage) {
  const q = new URLSearchParams({
    buscar: $("j-buscar").value.trim(), concepto: $("j-concepto").value, vista: lineQuery.vista,
    orden: lineQuery.orden,
  });
  if (lineQuery.desc) q.set("desc", "si");
  if (withPage) q.set("desde", String(lineQuery.desde));
  return q;
}

// A run opened on the Runs screen: its lines, its picture and the runs it can be compared with.
async function openRunLines(r) {
  const others = journal.filter((x) => x.numero !== r.numero && x.accion === "corrida" && x.tiene_reporte);
  const choices = r.tiene_reporte ? [["ahora", "Ahora: una corrida de prueba del período (no escribe nada)"]] : [];
  for (const x of others) choices.push([String(x.numero), "Corrida " + x.numero + ": " + runPeriod(x) + " (" + x.estado_texto + ")"]);
  fillOptions($("j-otra"), choices);
  $("j-comparar").disabled = choices.length === 0;
  $("j-diferencias").hidden = true;
  compared = null;
  const picture = $("j-caja-grafico");
  picture.hidden = !r.tiene_reporte;
  picture.open = false;
  delete picture.dataset.corrida;
  $("j-buscar").value = "";
  fillOptions($("j-concepto"), [["", "Todos"]]);
  $("j-vista").value = "lineas";
  lineQuery = { vista: "lineas", orden: "empleado", desc: false, desde: 0 };
  $("j-caja-lineas").hidden = !r.tiene_reporte;
  if (r.tiene_reporte) await loadLines();
}

function sortHeader(key, text, keyColumn) {
  const th = document.createElement("th");
  th.scope = "col";
  const sorted = key === lineQuery.orden;
  th.setAttribute("aria-sort", sorted ? (lineQuery.desc ? "descending" : "ascending") : "none");
  th.append(button(text + (sorted ? (lineQuery.desc ? " ▼" : " ▲") : ""), () => {
    lineQuery.desc = sorted ? !lineQuery.desc : false;
    lineQuery.orden = key;
    lineQuery.desde = 0;
    loadLines().then(() => {
      const b = $("tabla-lineas").querySelector("th[aria-sort]:not([aria-sort='none']) button");
      if (b) b.focus();
    });
  }, "Ordenar por " + text));
  if (keyColumn) th.classList.add("clave");
  return th;
}

function hiddenHeader(text) {
  const th = document.createElement("th");
  th.scope = "col";
  const span = document.createElement("span");
  span.className = "oculto";
  span.textContent = text;
  th.append(span);
  return th;
}

let linesAsked = 0;  // the last search sent: only its answer is shown

async function loadLines() {
  const asked = ++linesAsked;
  $("j-lineas-nota").textContent = "Buscando…";
  let data;
  try {
    data = await getJson("/api/diario/" + opened.numero + "/lineas?" + searchFields(true).toString());
  } catch (e) {
    if (asked === linesAsked) $("j-lineas-nota").textContent = e.message;
    return;
  }
  if (asked !== linesAsked) return;
  closeExplanation();
  const chosen = $("j-concepto").value;
  fillOptions($("j-concepto"), [["", "Todos"]].concat(data.conceptos.map((c) => [c.codigo, c.codigo + " — " + c.descripcion])));
  $("j-concepto").value = chosen;
  const sums = data.vista !== "lineas";
  const table = $("tabla-lineas");
  table.classList.toggle("sumas", sums);
  const head = table.querySelector("thead tr");
  head.replaceChildren();
  const body = table.querySelector("tbody");
  body.replaceChildren();
  const foot = table.querySelector("tfoot");
  foot.replaceChildren();
  if (sums) {
    for (const [key, text] of sumColumns[data.vista]) head.append(sortHeader(key, text, true));
    for (const [key, text] of sumFigures) head.append(sortHeader(key, text));
    head.append(hiddenHeader("Ver sus líneas"));
    for (const s of data.sumas) {
      const tr = document.createElement("tr");
      cell(tr, s.codigo);
      cell(tr, s.nombre);
      for (const [key, , fmt] of sumFigures) cell(tr, fmt(s[key]), true);
      const td = cell(tr, "");
      td.append(button("Ver sus líneas", () => showLinesOf(data.vista, s),
        "Ver las líneas de " + (data.vista === "concepto" ? "el concepto " : "el empleado ") + s.codigo));
      body.append(tr);
    }
  } else {
    for (const [key, text] of lineColumns) head.append(sortHeader(key, text, key === "empleado" || key === "concepto"));
    head.append(hiddenHeader("Explicación"));
    for (const l of data.lineas) {
      const tr = document.createElement("tr");
      for (const [key, , fmt] of lineColumns) {
        const td = cell(tr, fmt ? fmt(l[key]) : l[key], Boolean(fmt));
        // A name or a description cut to its column shows whole on hover.
        if (key === "nombre" || key === "descripcion") td.title = l[key];
      }
      const td = cell(tr, "");
      const b = button("Explicar", () => explainRow(tr, l, b), "Explicar la línea de " + l.empleado + ", concepto " + l.concepto);
      b.setAttribute("aria-expanded", "false");
      td.append(b);
      body.append(tr);
    }
  }
  showTotals(foot, data, sums);
  const last = Math.min(data.desde + (sums ? data.sumas.length : data.lineas.length), data.filas);
  const what = sums ? (data.vista === "concepto" ? "Conceptos" : "Empleados") : "Líneas";
  $("j-lineas-nota").textContent = data.filas === 0 ? "Ninguna línea con esa búsqueda." :
    what + " " + fmtCount(data.desde + 1) + " a " + fmtCount(last) + " de " + fmtCount(data.filas) +
    (sums || data.filtradas !== data.total ? " (" + fmtCount(data.filtradas) + (data.filtradas === 1 ? " línea" : " líneas") +
      " de " + fmtCount(data.total) + " en total)" : "");
  $("j-previas").disabled = data.desde === 0;
  $("j-siguientes").disabled = last >= data.filas;
}

// The totals of every line found, below the table's columns.
function showTotals(foot, data, sums) {
  const t = data.totales;
  const tr = document.createElement("tr");
  const label = document.createElement("th");
  label.scope = "row";
  label.textContent = (data.filtradas === data.total ? "Total de la corrida" : "Total de lo encontrado") +
    " (" + fmtCount(t.lineas) + (t.lineas === 1 ? " línea)" : " líneas)");
  if (sums) {
    label.colSpan = 2;
    tr.append(label);
    for (const [key, , fmt] of sumFigures) cell(tr, fmt(t[key]), true);
  } else {
    label.colSpan = 7;
    tr.append(label);
    for (const key of ["horas", "pagado", "total", "reajuste"]) {
      cell(tr, key === "horas" ? fmtHours(t[key]) : fmtMoney(t[key]), true);
    }
  }
  cell(tr, "");
  foot.append(tr);
}

// From a row of totals to its lines.
function showLinesOf(view, s) {
  if (view === "concepto") {
    $("j-concepto").value = s.codigo;
  } else {
    $("j-buscar").value = s.codigo;
  }
  $("j-vista").value = "lineas";
  lineQuery = { vista: "lineas", orden: "empleado", desc: false, desde: 0 };
  loadLines().then(() => $("tabla-lineas").querySelector("thead button").focus());
}

function closeExplanation() {
  if (!explained) return;
  explained.row.remove();
  explained.button.setAttribute("aria-expanded", "false");
  explained = null;
}

// The explanation of a line, in a row of its own right below the line.
async function explainRow(tr, l, b) {
  const again = explained && explained.button === b;
  closeExplanation();
  if (again) return b.focus();
  const row = document.createElement("tr");
  row.className = "fila-explicacion";
  row.id = "j-explicacion";
  const td = document.createElement("td");
  td.colSpan = lineColumns.length + 1;
  const box = document.createElement("div");
  box.className = "explicacion";
  box.tabIndex = 0;
  box.setAttribute("role", "region");
  const title = "Explicación: empleado " + l.empleado + " (" + l.nombre + "), concepto " + l.concepto;
  box.setAttribute("aria-label", title);
  const h = document.createElement("h5");
  h.id = "j-explicacion-titulo";
  h.tabIndex = -1;
  h.textContent = title;
  const text = document.createElement("div");
  text.id = "j-explicacion-texto";
  text.className = "texto";
  text.textContent = "Calculando…";
  const close = button("Cerrar la explicación", () => { closeExplanation(); b.focus(); });
  box.append(h, text);
  td.append(box, close);
  row.append(td);
  tr.after(row);
  b.setAttribute("aria-expanded", "true");
  b.setAttribute("aria-controls", row.id);
  explained = { row, button: b };
  h.focus();
  try {
    const q = new URLSearchParams({ empleado: l.empleado, concepto: l.concepto });
    const data = await getJson("/api/diario/" + opened.numero + "/explicacion?" + q.toString());
    if (!explained || explained.row !== row) return;
    text.textContent = data.texto;
    box.append(exactFigures(data));
  } catch (e) {
    text.textContent = e.message;
  }
}

// The line's figures in full and the calculation's steps with the run's own figures, folded.
function exactFigures(data) {
  const details = document.createElement("details");
  details.className = "exactas";
  const summary = document.createElement("summary");
  summary.textContent = "Cifras exactas";
  const dl = document.createElement("dl");
  dl.className = "datos";
  for (const f of data.exactas) {
    const dt = document.createElement("dt");
    dt.textContent = f.nombre;
    const dd = document.createElement("dd");
    dd.textContent = f.valor;
    dl.append(dt, dd);
  }
  details.append(summary, dl);
  if (data.pasos.length) {
    const p = document.createElement("p");
    p.textContent = "Los pasos del cálculo, con las cifras de la corrida:";
    const ol = document.createElement("ol");
    for (const s of data.pasos) {
      const li = document.createElement("li");
      li.textContent = s;
      ol.append(li);
    }
    details.append(p, ol);
  }
  return details;
}

// A figure of a comparison's line: the value, or for a column that changed both values, marked.
function diffCell(tr, c, key, fmt) {
  const td = document.createElement("td");
  td.className = "num";
  const changed = c.columnas && c.columnas.includes(key);
  if (changed) {
    td.classList.add("cambiado");
    const was = document.createElement("del");
    was.textContent = fmt(c.antes[key]);
    const is = document.createElement("ins");
    is.textContent = fmt(c.despues[key]);
    const said = document.createElement("span");
    said.className = "oculto";
    said.textContent = "cambia de ";
    const to = document.createElement("span");
    to.className = "oculto";
    to.textContent = " a ";
    td.append(said, was, to, is);
  } else {
    const line = c.despues || c.antes;
    td.textContent = fmt(line[key]);
  }
  tr.append(td);
}

async function compareRuns() {
  const other = $("j-otra").value;
  if (!other) return;
  const now = other === "ahora";
  const path = now ? "/api/diario/" + opened.numero + "/diferencias/ahora"
    : "/api/diario/" + other + "/diferencias/" + opened.numero;
  const box = $("j-diferencias");
  box.hidden = false;
  $("j-diferencias-tabla").hidden = true;
  $("j-diferencias-resumen").textContent = now
    ? "Comparando con una corrida de prueba del período, ahora (no escribe nada)…" : "Comparando…";
  $("j-diferencias-resumen").focus();
  $("j-comparar").disabled = true;
  let d;
  try {
    d = await getJson(path + (now ? "?otra-vez=si" : ""));
  } catch (e) {
    $("j-diferencias-resumen").textContent = e.message;
    return;
  } finally {
    $("j-comparar").disabled = false;
  }
  const before = now ? "corrida " + d.antes : "corrida " + d.antes;
  const after = now ? "ahora" : "corrida " + d.despues;
  compared = { path, file: "corridas-" + d.antes + "-" + (now ? "ahora" : d.despues) };
  const counts = { agregada: 0, quitada: 0, cambiada: 0 };
  for (const c of d.cambios) counts[c.cambio] += 1;
  $("j-diferencias-resumen").textContent = "Corrida " + d.antes + " frente a " + after + ": " +
    fmtCount(d.total_cambios) + " líneas distintas (" + fmtCount(counts.cambiada) + " cambiadas, " +
    fmtCount(counts.agregada) + " nuevas, " + fmtCount(counts.quitada) + " retiradas), " +
    fmtCount(d.sin_cambio) + " iguales; reajuste total " + fmtMoney(d.total_antes) + " → " +
    fmtMoney(d.total_despues) + " (diferencia " + fmtMoney(d.total_despues - d.total_antes) + ").";
  const head = $("tabla-diferencias").querySelector("thead tr");
  head.replaceChildren();
  for (const text of ["Cambio", "Empleado", "Apellidos y nombre", "Concepto"].concat(diffColumns.map((c) => c[1]))) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = text;
    head.append(th);
  }
  $("tabla-diferencias").querySelector("caption").textContent =
    "Las líneas que cambiaron de la " + before + " a " + after + "; en cada columna que cambió, antes tachado y después.";
  const body = $("tabla-diferencias").querySelector("tbody");
  body.replaceChildren();
  const kinds = { agregada: "Nueva", quitada: "Retirada", cambiada: "Cambiada" };
  for (const c of d.cambios) {
    const tr = document.createElement("tr");
    tr.className = "cambio-" + c.cambio;
    cell(tr, kinds[c.cambio] || c.cambio);
    cell(tr, c.empleado);
    const name = cell(tr, c.nombre);
    if (c.columnas && c.columnas.includes("nombre")) name.classList.add("cambiado");
    cell(tr, c.concepto);
    for (const [key, , fmt] of diffColumns) diffCell(tr, c, key, fmt);
    body.append(tr);
  }
  $("j-diferencias-tabla").hidden = d.cambios.length === 0;
  $("j-diferencias-mas").hidden = d.cambios.length >= d.total_cambios;
  $("j-diferencias-mas").textContent = "Se muestran " + fmtCount(d.cambios.length) + " de " +
    fmtCount(d.total_cambios) + " líneas distintas: la descarga las tiene todas.";
  showPicture(path + "/grafico.svg", $("j-diferencias-imagen"), $("j-diferencias-descripcion"))
    .catch((e) => { $("j-diferencias-descripcion").textContent = e.message; });
}

// A picture of the server (SVG) drawn in `img` through the session's fetch; its title is the
// image's text and its description (the figures in words) the text under it for a screen reader.
async function showPicture(path, img, description) {
  const r = await api(path);
  if (!r.ok) {
    let text = "Error " + r.status;
    try { text = (await r.json()).error || text; } catch (e) { /* the status says it */ }
    throw new Error(text);
  }
  const svg = await r.text();
  const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
  const title = doc.querySelector("title");
  const desc = doc.querySelector("desc");
  if (img.dataset.url) URL.revokeObjectURL(img.dataset.url);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  img.dataset.url = url;
  img.alt = title ? title.textContent : "Gráfico";
  description.textContent = desc ? desc.textContent : "";
  img.src = url;
}

function showRunPicture() {
  const box = $("j-caja-grafico");
  if (!box.open || box.dataset.corrida === String(opened.numero)) return;
  box.dataset.corrida = String(opened.numero);
  showPicture("/api/diario/" + opened.numero + "/grafico.svg", $("j-grafico-imagen"), $("j-grafico-descripcion"))
    .catch((e) => { $("j-grafico-descripcion").textContent = e.message; });
}

// Prints one picture alone: the page's print style hides the rest.
function printPicture(figure) {
  document.body.classList.add("imprime-grafico");
  figure.classList.add("a-imprimir");
  window.addEventListener("afterprint", () => {
    document.body.classList.remove("imprime-grafico");
    figure.classList.remove("a-imprimir");
  }, { once: true });
  window.print();
}

// A download of the lines' box; a failure is said under the lines.
function fetchLinesFile(path, name) {
  $("j-descarga-error").textContent = "";
  download(path, name).catch((e) => { $("j-descarga-error").textContent = e.message; });
}

function initLines() {
  $("j-filtrar").addEventListener("submit", (e) => {
    e.preventDefault();
    const view = $("j-vista").value;
    if (view !== lineQuery.vista) {
      lineQuery.orden = view === "lineas" ? "empleado" : "reajuste";
      lineQuery.desc = view !== "lineas";
    }
    lineQuery.vista = view;
    lineQuery.desde = 0;
    loadLines();
  });
  $("j-vista").addEventListener("change", () => $("j-filtrar").requestSubmit());
  $("j-concepto").addEventListener("change", () => $("j-filtrar").requestSubmit());
  $("j-previas").addEventListener("click", () => { lineQuery.desde = Math.max(0, lineQuery.desde - linesPerPage); loadLines(); });
  $("j-siguientes").addEventListener("click", () => { lineQuery.desde += linesPerPage; loadLines(); });
  $("j-comparar").addEventListener("click", compareRuns);
  $("j-caja-grafico").addEventListener("toggle", showRunPicture);
  $("j-grafico-imprimir").addEventListener("click", () => printPicture($("j-grafico-figura")));
  $("j-diferencias-imprimir").addEventListener("click", () => printPicture($("j-diferencias-figura")));
  const run = () => "/api/diario/" + opened.numero;
  const base = () => "corrida-" + opened.numero;
  // The lines as the table finds and sorts them (a view of totals downloads its lines).
  const lines = () => searchFields(false).toString();
  $("j-lineas-xlsx").addEventListener("click", () => fetchLinesFile(run() + "/lineas.xlsx?" + lines(), base() + "-lineas.xlsx"));
  $("j-lineas-csv").addEventListener("click", () => fetchLinesFile(run() + "/lineas-es.csv?" + lines(), base() + "-lineas.csv"));
  $("j-grafico").addEventListener("click", () => fetchLinesFile(run() + "/grafico.svg", base() + "-grafico.svg"));
  $("j-diferencias-xlsx").addEventListener("click", () => fetchLinesFile(compared.path + ".xlsx", compared.file + ".xlsx"));
  $("j-diferencias-grafico").addEventListener("click", () => fetchLinesFile(compared.path + "/grafico.svg", compared.file + "-grafico.svg"));
}

document.addEventListener("DOMContentLoaded", initLines);
