//! Sample Rust for comparing highlighters.
//! Crate docs with `code` and [links](https://example.com).
#![allow(dead_code)]
#![cfg_attr(test, feature(test))]

use std::collections::{BTreeMap, HashMap, HashSet};
use std::fmt::{self, Display, Formatter};
use std::io::{self, BufRead, Write as _};
use std::sync::{Arc, Mutex, RwLock};
use crate::config::Settings;
use super::*;

pub mod config;
mod tests;

/// A point in the plane.
#[derive(Debug, Clone, Copy, PartialEq, Default)]
pub struct Point {
    pub x: f64,
    pub y: f64,
}

#[derive(Debug)]
pub enum Shape<'a> {
    Circle { center: Point, radius: f64 },
    Polygon(Vec<Point>),
    Named(&'a str),
    Empty,
}

pub trait Area: Display + Send + Sync + 'static {
    const UNIT: &'static str = "m²";
    type Output;
    fn area(&self) -> f64;
    fn describe(&self) -> String {
        format!("{:.2} {}", self.area(), Self::UNIT)
    }
}

impl<'a> Area for Shape<'a> {
    type Output = f64;
    fn area(&self) -> f64 {
        match self {
            Shape::Circle { radius, .. } => std::f64::consts::PI * radius * radius,
            Shape::Polygon(points) if points.len() < 3 => 0.0,
            Shape::Polygon(points) => {
                let mut sum = 0.0_f64;
                for (i, p) in points.iter().enumerate() {
                    let q = points[(i + 1) % points.len()];
                    sum += p.x * q.y - q.x * p.y;
                }
                (sum / 2.0).abs()
            }
            Shape::Named(_) | Shape::Empty => 0.0,
        }
    }
}

impl<'a> Display for Shape<'a> {
    fn fmt(&self, f: &mut Formatter<'_>) -> fmt::Result {
        write!(f, "shape with area {}", self.area())
    }
}

pub struct Cache<K, V>
where
    K: std::hash::Hash + Eq,
{
    entries: HashMap<K, V>,
    hits: u64,
    misses: u64,
}

impl<K: std::hash::Hash + Eq + Clone, V: Clone> Cache<K, V> {
    pub fn new() -> Self {
        Self { entries: HashMap::new(), hits: 0, misses: 0 }
    }

    pub fn get_or_insert_with<F: FnOnce() -> V>(&mut self, key: &K, make: F) -> V {
        if let Some(v) = self.entries.get(key) {
            self.hits += 1;
            return v.clone();
        }
        self.misses += 1;
        let v = make();
        self.entries.insert(key.clone(), v.clone());
        v
    }
}

const MAX: usize = 1_000;
static GREETING: &str = "hello\tworld\n";
static mut COUNTER: u32 = 0;
const BYTES: &[u8] = b"bytes\x00";
const RAW: &str = r#"raw "quoted" string"#;
const CHAR: char = '\'';
const HEX: u32 = 0xff_u32;
const OCT: u8 = 0o17;
const BIN: u8 = 0b1010_0101;
const FLOAT: f32 = 1e-7;

fn parse_line(line: &str) -> Result<(String, i64), Box<dyn std::error::Error>> {
    let (key, value) = line.split_once('=').ok_or("missing =")?;
    let value: i64 = value.trim().parse()?;
    Ok((key.trim().to_owned(), value))
}

async fn fetch(url: &str) -> io::Result<Vec<u8>> {
    let _ = url;
    Ok(Vec::with_capacity(MAX))
}

macro_rules! square {
    ($x:expr) => {
        $x * $x
    };
    ($x:expr, $($rest:tt)*) => {
        square!($x) + square!($($rest)*)
    };
}

fn generic<T>(items: &[T]) -> Option<&T>
where
    T: PartialOrd,
{
    let mut best = items.first()?;
    for item in items {
        if item > best {
            best = item;
        }
    }
    Some(best)
}

pub fn main() {
    let shared = Arc::new(Mutex::new(vec![1, 2, 3]));
    let reader = RwLock::new(BTreeMap::<String, usize>::new());
    let mut seen: HashSet<&str> = HashSet::new();
    let numbers = (1..=10).filter(|n| n % 2 == 0).map(|n| n * n).collect::<Vec<_>>();
    let total: i32 = numbers.iter().sum();
    println!("total = {total}, first = {:?}", numbers.first());
    eprintln!("{:>8} | {:<8}", "right", "left");
    let label = if total > 100 { "big" } else { "small" };
    seen.insert(label);
    let closure = move |x: i32| -> i32 { x + total };
    let _ = closure(square!(2, 3));
    'outer: loop {
        for i in 0..MAX {
            if i == 3 {
                continue 'outer;
            }
            break 'outer;
        }
    }
    while let Some(top) = shared.lock().unwrap().pop() {
        let _guard = reader.write().expect("poisoned");
        unsafe {
            COUNTER += top as u32;
        }
    }
    let shape = Shape::Circle { center: Point { x: 0.0, y: 0.0 }, radius: 2.5 };
    match &shape {
        s @ Shape::Circle { .. } => println!("{s}"),
        _ => unreachable!(),
    }
    let stdin = io::stdin();
    for line in stdin.lock().lines().map_while(Result::ok) {
        match parse_line(&line) {
            Ok((k, v)) => writeln!(io::stdout(), "{k} -> {v}").unwrap(),
            Err(e) => eprintln!("error: {e}"),
        }
    }
    let r#type = "keyword as identifier";
    let tuple = (1u8, 2i16, 3.0f32);
    let array = [0; 16];
    let slice = &array[1..4];
    let _ = (r#type, tuple, slice, GREETING, BYTES, RAW, CHAR, HEX, OCT, BIN, FLOAT);
    let boxed: Box<dyn Fn(i32) -> i32 + Send> = Box::new(|x| x << 1);
    let _ = boxed(generic(&[3, 1, 2]).copied().unwrap_or_default());
}

/* Block comment /* nested */ still a comment */
#[cfg(test)]
mod unit {
    use super::*;

    #[test]
    fn area_of_square() {
        let square = Shape::Polygon(vec![
            Point { x: 0.0, y: 0.0 },
            Point { x: 1.0, y: 0.0 },
            Point { x: 1.0, y: 1.0 },
            Point { x: 0.0, y: 1.0 },
        ]);
        assert_eq!(square.area(), 1.0);
        assert!(matches!(square, Shape::Polygon(_)));
    }

    #[tokio::test]
    async fn fetches() -> Result<(), io::Error> {
        let body = fetch("https://example.com").await?;
        assert!(body.is_empty(), "body was {} bytes", body.len());
        Ok(())
    }
}

impl<T> Drop for Cache<T, T> where T: std::hash::Hash + Eq {
    fn drop(&mut self) {}
}

pub(crate) type Map = HashMap<String, Vec<Option<Box<dyn Area<Output = f64>>>>>;
extern "C" {
    fn abs(input: i32) -> i32;
}
pub unsafe fn call_abs(v: i32) -> i32 { abs(v) }
