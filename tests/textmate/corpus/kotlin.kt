// Sample Kotlin for comparing highlighters.
package com.example.sample

import kotlinx.coroutines.*
import java.io.File
import kotlin.math.PI

const val MAX_ITEMS = 100
private val ratio = 1.5e-3
val hex = 0xFF_FF
val binary = 0b1010
val long = 123L
val char = '\n'

/** A shape with an area. */
sealed class Shape {
    abstract val area: Double

    data class Circle(val radius: Double) : Shape() {
        override val area get() = PI * radius * radius
    }

    data class Rect(val width: Double, val height: Double) : Shape() {
        override val area: Double
            get() = width * height
    }

    object Empty : Shape() {
        override val area = 0.0
    }
}

enum class State(val label: String) {
    IDLE("idle"), RUNNING("running"), DONE("done");

    fun next(): State = values()[(ordinal + 1) % values().size]
}

interface Repository<T : Any> {
    fun find(id: Int): T?
    fun all(): List<T> = emptyList()
}

class MemoryRepository<T : Any>(private val items: MutableMap<Int, T> = mutableMapOf()) : Repository<T> {
    override fun find(id: Int): T? = items[id]
    override fun all(): List<T> = items.values.toList()
    operator fun set(id: Int, value: T) {
        items[id] = value
    }

    companion object {
        fun <T : Any> of(vararg pairs: Pair<Int, T>) = MemoryRepository(pairs.toMap().toMutableMap())
    }
}

fun describe(shape: Shape): String = when (shape) {
    is Shape.Circle -> "circle r=${shape.radius}"
    is Shape.Rect -> "rect ${shape.width}x${shape.height}"
    Shape.Empty -> "empty"
}

inline fun <reified T> List<Any>.only(): List<T> = filterIsInstance<T>()

fun String.shout(): String = uppercase() + "!"

suspend fun fetch(id: Int): String {
    delay(10)
    return "item $id"
}

fun main(args: Array<String>) = runBlocking {
    val repo = MemoryRepository.of(1 to "one", 2 to "two")
    repo[3] = "three"
    var total = 0
    for (i in 0 until MAX_ITEMS step 10) {
        total += i
    }
    for ((index, value) in repo.all().withIndex()) {
        println("$index: ${value.shout()}")
    }
    val shapes = listOf(Shape.Circle(1.0), Shape.Rect(2.0, 3.0), Shape.Empty)
    shapes.sortedBy { it.area }.forEach { println(describe(it)) }
    val jobs = (1..3).map { id -> async { fetch(id) } }
    println(jobs.awaitAll().joinToString(", "))
    val name: String? = args.firstOrNull()
    val length = name?.length ?: 0
    val state = State.IDLE.next()
    if (length > 3 && state != State.DONE || total in 10..20) {
        println("long name: $name")
    } else if (name == null) {
        println("no name")
    }
    val text = """
        |raw string with ${'$'}dollar
        |and "quotes"
    """.trimMargin()
    try {
        File("missing.txt").readText()
    } catch (e: Exception) {
        println("error: ${e.message}")
    } finally {
        println(text.lines().size)
    }
    val lambda: (Int) -> Int = { x -> x * 2 }
    val result = listOf(1, 2, 3).map(lambda).filter { it > 2 }.sum()
    println("result=$result ratio=$ratio hex=$hex bin=$binary long=$long char=$char ${listOf<Any>(1, "a").only<String>()}")
    while (total > 0) total -= 7
    do { total++ } while (total < 0)
    @Suppress("UNUSED_VARIABLE")
    val unused = object : Repository<String> {
        override fun find(id: Int) = null
    }
}
