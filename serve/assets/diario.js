"use strict";
// The Runs screen on the run journal: every run on record (with the runs this server has under
// way), one run's record, reprint, revert after a confirmation that names what will be taken
// back, and approve after one that names what will be posted and what it replaces; the download
// of the list. A run's lines, their explanation, its comparisons and its
// picture are lineas.js's. Uses $, getJson, post, download, watch and show of app.js and the
// figures of formato.js.

let journal = [];       // the journal's runs, newest first
let opened = null;      // the run on screen: its record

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
    li.textContent = runName(v) + ", " + runPeriod(v) + ": " + (phaseNames[v.fase] || v.fase) + " ";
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
    // A run that was cancelled or stopped wrote nothing: no figures; a reversal's are negative.
    cell(tr, String(r.numero), true);
    cell(tr, r.estado_texto + (r.nota ? " (" + r.nota + ")" : ""));
    cell(tr, runPeriod(r));
    cell(tr, r.inicio);
    cell(tr, r.usuario);
    cell(tr, r.con_cifras ? fmtCount(r.procesados) + " de " + fmtCount(r.leidos) : "-", true);
    cell(tr, fmtCount(r.lineas), true);
    cell(tr, fmtCount(r.novedades), true);
    cell(tr, fmtMoney(r.valor), true);
    cell(tr, fmtHours(r.horas), true);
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
    ["Estado", r.estado_texto + (r.nota ? " (" + r.nota + ")" : "")], ["Usuario", r.usuario],
    ["Inicio", r.inicio], ["Fin", r.fin], ["Conceptos", r.conceptos],
    ["Empleados", r.con_cifras ? fmtCount(r.procesados) + " procesados de " + fmtCount(r.leidos) +
      " leídos, " + fmtCount(r.impresos) + " impresos" : "-"],
    ["Líneas", fmtCount(r.lineas)],
    ["Novedades", r.con_cifras ? fmtCount(r.novedades) + " (" + fmtCount(r.vigentes) + " aún en NVN)" : "-"],
    ["Valor", fmtMoney(r.valor)], ["Horas", fmtHours(r.horas)], ["Mensaje", r.mensaje || "-"],
    ["Preparada por", r.preparada_por || "-"],
  ];
  if (r.decidida_por) {
    facts.push([r.estado === "rechazada" ? "Rechazada por" : "Aprobada por", r.decidida_por + " (" + r.decidida + ")"]);
  }
  if (r.motivo) facts.push(["Motivo", r.motivo]);
  if (r.aprobacion) facts.push(["Al aprobarla", r.aprobacion.texto]);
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
  await openRunLines(r);
  $("j-titulo").focus();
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

// What approving the run would do, asked of the server now: posted, replaced, or held back.
let approval = null;  // what the open confirmation named

async function askApprove() {
  let what;
  try {
    what = await getJson("/api/diario/" + opened.numero + "/aprobar");
    approval = what;
  } catch (e) {
    $("j-error").textContent = e.message;
    return;
  }
  $("a-titulo").textContent = "Aprobar la corrida " + what.numero;
  $("a-texto").textContent = what.pregunta;
  $("a-error").textContent = "";
  $("a-confirmar").hidden = !what.aprobable;
  $("confirmar-aprobacion").showModal();
  $("a-cancelar").focus();
}

async function approve() {
  const numero = opened.numero;
  try {
    // What the confirmation named as taken back: the server refuses when it changed meanwhile.
    const done = await post("/api/diario/" + numero + "/aprobar", { retira: String(approval.retira) });
    $("confirmar-aprobacion").close();
    $("j-error").textContent = "";
    await loadJournal();
    await openRun(numero);
    $("j-decision").textContent = done.texto;
  } catch (e) {
    $("a-error").textContent = e.message;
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

function initDownloads() {
  $("j-lista-xlsx").addEventListener("click", () => {
    download("/api/diario.xlsx", "corridas.xlsx").catch((e) => { $("j-error").textContent = e.message; });
  });
}

function initJournal() {
  initDownloads();
  $("j-estado").addEventListener("change", showJournal);
  $("j-actualizar").addEventListener("click", loadJournal);
  $("j-revertir").addEventListener("click", askRevert);
  $("j-aprobar").addEventListener("click", askApprove);
  $("a-confirmar").addEventListener("click", approve);
  $("a-cancelar").addEventListener("click", () => $("confirmar-aprobacion").close());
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
